// The kernel's side of the port-access grant: the capability drop for real, in a child process
// of its own (it cannot be undone).
#include "platform/PortGrant.h"

#include <QFile>
#include <QMap>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace veltora;

namespace {

// The capability sets of /proc/self/status ("CapPrm" and so on), as their hexadecimal text.
QMap<QString, QString> CapabilityLines() {
    QMap<QString, QString> sets;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Cap")) {
                const QString text = QString::fromLatin1(line);
                sets[text.section(':', 0, 0)] = text.section(':', 1).trimmed();
            }
        }
    }
    return sets;
}

bool Zero(const QString& hex) {
    bool ok = false;
    return hex.toULongLong(&ok, 16) == 0 && ok;
}

// In the child: drops everything and tells what the status shows.
bool DropLeavesNothing() {
    constexpr unsigned long long kSetPcap = 1ULL << 8;
    const bool mayDropBounding =
        (CapabilityLines().value(QStringLiteral("CapEff")).toULongLong(nullptr, 16) & kSetPcap) !=
        0;
    const int error = KernelPortGrantCalls().dropCapabilities();
    const QMap<QString, QString> after = CapabilityLines();
    bool none = error == 0 && !after.isEmpty();
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
        none = none && Zero(after.value(QString::fromLatin1(set)));
    }
    if (mayDropBounding) {
        none = none && Zero(after.value(QStringLiteral("CapBnd")));
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        std::fprintf(stderr, "%s %s\n", qPrintable(it.key()), qPrintable(it.value()));
    }
    std::fprintf(stderr, "error %d\n", error);
    std::fflush(stderr);
    return none;
}

} // namespace

// Run as root the bounding set goes as well, so that no later program gets root's
// capabilities back; run as anyone else only the process's own sets can go (and must).
TEST(PortGrant, TheKernelDropLeavesNoCapabilityInAnySet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(DropLeavesNothing() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
