#pragma once

// Archives of the organiser as the benchmarks make them: the rows of a tree of the given number
// of stations, in the archive's order (a parent before its children), with names of mixed case
// and accents in no particular order, so that opening sorts every level.
#include "tunerdata/OrganizerArchive.h"

#include <QStringList>
#include <vector>

namespace veltora::bench {

enum class tTreeShape {
    Nested, // folders of twenty stations, three levels deep: five folders in each folder above
    Flat    // every station under the root, and one empty folder after them to drop onto
};

inline constexpr int kStationsPerFolder = 20;
inline constexpr int kFoldersPerFolder = 5;

inline QString ScrambledName(const char* kind, int n) {
    static const QStringList prefixes = {
        QStringLiteral("Radio"),       QStringLiteral("radio"),   QStringLiteral("RADIO"),
        QStringLiteral("Jazz FM"),     QStringLiteral("jazz fm"), QStringLiteral("Österreich"),
        QStringLiteral("Éclat Radio"), QStringLiteral("Über")};
    const int scrambled = static_cast<int>((static_cast<long long>(n) * 7919 + 13) % 100003);
    return QStringLiteral("%1 %2 %3")
        .arg(prefixes.at(scrambled % prefixes.size()), QLatin1String(kind))
        .arg(scrambled);
}

inline std::vector<tArchiveRow> OrganizerRows(int stations, tTreeShape shape) {
    std::vector<tArchiveRow> rows;
    int id = 0;
    const auto folder = [&](int parentId, int n) {
        tArchiveRow row;
        row.Kind = tFolder::kKindFolder;
        row.Id = ++id;
        row.ParentId = parentId;
        row.Name = ScrambledName("folder", n);
        rows.push_back(row);
        return row.Id;
    };
    const auto station = [&](int parentId, int n) {
        tArchiveRow row;
        row.Kind = tFolder::kKindStation;
        row.Id = ++id;
        row.ParentId = parentId;
        row.Band = n % 5 == 0 ? bAM : bFM;
        row.Frequency = row.Band == bAM ? 0.531 + (n % 121) * 0.009 : 87.5 + (n % 205) * 0.1;
        row.Name = ScrambledName("station", n);
        rows.push_back(row);
    };
    if (shape == tTreeShape::Flat) {
        for (int s = 0; s < stations; ++s) {
            station(0, s);
        }
        folder(0, stations);
        return rows;
    }
    int top = 0;
    int middle = 0;
    int leaf = 0;
    for (int s = 0; s < stations; ++s) {
        const int leafNumber = s / kStationsPerFolder;
        if (s % kStationsPerFolder == 0) {
            const int perTop = kFoldersPerFolder * kFoldersPerFolder;
            if (leafNumber % perTop == 0) {
                top = folder(0, leafNumber / perTop);
            }
            if (leafNumber % kFoldersPerFolder == 0) {
                middle = folder(top, 10000 + leafNumber / kFoldersPerFolder);
            }
            leaf = folder(middle, 20000 + leafNumber);
        }
        station(leaf, s);
    }
    return rows;
}

} // namespace veltora::bench
