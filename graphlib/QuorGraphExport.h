// Marks the names the graph library exports; everything else in it is hidden.
#pragma once

#define QUORGRAPH_EXPORT __attribute__((visibility("default")))
