// Writes the two crash-test bodies to the same target, one after the other, until killed. The crash
// test kills it at random moments and checks what is left on the disk.

#include "crashbodies.h"
#include "shell/archive/archivecommands.h"

#include <QCoreApplication>

#include <cstdio>

using namespace korvane;
using namespace korvane::archive;

namespace {
// The crash test is about the write itself, not about the disk being large enough for the reserve.
class PlentyOfSpace final : public VolumeQuery {
public:
    Answer freeSpace(const QString &) const override { return {quint64(1) << 50, {}}; }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: archive_crash_writer <archive folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    ArchiveState state;
    state.replace(folder);
    const PlentyOfSpace volume;
    ArchiveCommands commands(state, {folder + QStringLiteral("/.appdata"), &volume, nullptr});

    const QByteArray bodies[2] = {testsupport::crashBody(0), testsupport::crashBody(1)};
    for (quint64 n = 0;; ++n) {
        std::printf("start %llu\n", static_cast<unsigned long long>(n));
        std::fflush(stdout);
        BridgeCall call;
        call.rawBody = bodies[n % 2];
        call.headers.insert(QStringLiteral("x-archive-path"), testsupport::crashTarget);
        const BridgeReply reply = commands.writeFile(call);
        if (!reply.ok) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(reply.error));
            return 1;
        }
        std::printf("wrote %llu\n", static_cast<unsigned long long>(n));
        std::fflush(stdout);
    }
}
