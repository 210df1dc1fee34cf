#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane::ui {

/// The text shown when a chosen profile photo is not a picture.
QString notAnImageText();

/// Prepares a profile photo: the centre square of the picture scaled to 256 × 256, encoded as JPEG at
/// quality 85, as a `data:image/jpeg;base64,…` address. The picture is decoded clipped and scaled by the
/// reader, so a huge photo is never held whole. Nothing when the bytes do not decode.
std::optional<QString> prepareAvatar(const QByteArray &bytes);

} // namespace korvane::ui
