#pragma once

#include "shell/archive/folderpicker.h"

namespace korvane::shell {

/// The system folder dialog, shown without blocking the event loop so other bridge commands keep
/// being answered while it is open.
class DialogFolderPicker final : public archive::FolderPicker {
public:
    QCoro::Task<Picked> pickFolder(QString title) override;
};

} // namespace korvane::shell
