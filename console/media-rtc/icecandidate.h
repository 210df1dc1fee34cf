#pragma once

// webrtcbin reports candidates as (m-line index, text) only; the standard dictionary also carries the
// m-line's mid and ICE user fragment, which live in the SDP.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvane::rtc {

struct MediaSection
{
    QString kind; // "audio", "video", "application"
    QString mid;
    QString iceUfrag; // the section's own, else the session's
};

QList<MediaSection> mediaSections(const QString &sdp);

// {candidate, sdpMid, sdpMLineIndex, usernameFragment}; mid and fragment are left out when the SDP
// does not have them.
QJsonObject candidateInit(int mlineIndex, const QString &candidate, const QString &sdp);

// The m-line a remote candidate belongs to: its sdpMLineIndex, else the section with its sdpMid;
// -1 when neither names a section of the SDP.
int candidateMLineIndex(const QJsonObject &candidateInit, const QString &sdp);

// "a=candidate:..." and "candidate:..." both become "candidate:...".
QString normalisedCandidate(const QString &candidate);

} // namespace korvane::rtc
