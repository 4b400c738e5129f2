// Helpers shared by the pages of the KX5 settings sheet: texts, typed values and placing controls by number.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace kx5page {

// The text of a string id.
QString Text(std::uint32_t id);

// A typed number: trimmed, ',' read as '.', a leading '+' allowed; "" or a text that is not a number gives 0.
// Nothing for a number that is not finite ("nan", "inf", "1e400").
std::optional<double> ReadFiniteField(const QString& text);
// `typed` times `factor` as the float the logger stores; nothing when the product leaves the float range.
std::optional<float> ScaleToFloat(double typed, double factor);

// A typed whole number from `low` to `high`: "" or a text that is not a number gives 0. Nothing for a number that
// is not whole or lies outside the range; nothing is truncated or wrapped.
std::optional<std::int32_t> ReadWholeField(const QString& text, std::int32_t low, std::int32_t high);

// Gives the widget its number (objectName) and its place on the page.
void Place(QWidget* widget, int number, int x, int y, int width, int height);

// Makes `page` the current tab of the tab widget it lies in, if any.
void SelectPageTab(QWidget* page);

// "internal channel", "channel 1", "channel 2" as messages name a channel.
QString ChannelName(int channel);

}
