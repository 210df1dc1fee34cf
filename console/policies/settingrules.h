#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::policies {

/// How a setting is edited.
enum class SettingInput { Number, Time, Choice, OnOff };

/// A setting this console knows; the server may list others, which stay hidden.
struct KnownSetting {
    QString key;
    QString label;
    SettingInput input;
    QStringList choices;
    QString hint;
    bool notEnforced = false; // tagged "Saved · not yet enforced"
};

const QList<KnownSetting> &knownSettings();
const KnownSetting *knownSetting(const QString &key);
QString inputName(SettingInput input);

/// Whether the signed-in administrator may change an entry in this view.
bool settingEditable(bool superAdministrator, bool globalView, bool overrideOnly, bool overridable);

/// What is wrong with an edited value, or empty. Numbers are whole numbers of 0 or more and times are
/// HH:MM, so that a blank or partial field can never overwrite a setting such as a heartbeat threshold.
QString settingValueProblem(SettingInput input, const QStringList &choices, const QString &value);

} // namespace korvane::policies
