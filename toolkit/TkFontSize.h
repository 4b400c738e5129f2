// Conversions between font sizes in tenths of a point and logical font heights of a paint device.
#pragma once

class QPaintDevice;

// Tenths of a point for a logical font height (its sign is ignored), over the device's logical dots per inch; the
// primary screen's when device is null (96 without a screen). Integer arithmetic truncating toward zero.
int HeightToPointSize(int height, const QPaintDevice* device = nullptr);

// Logical font height for tenths of a point: negative, a character height, as font creation expects it. Same
// resolution rules as HeightToPointSize; a result beyond the int range is held at its limit.
int PointSizeToHeight(int tenths, const QPaintDevice* device = nullptr);
