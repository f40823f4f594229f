// The organiser's order and pictures: each level in the order of its names as the user's
// collation has them, kept through a new sort, and the three node pictures.
#include "OrganizerFixture.h"

#include <QStyle>

using namespace veltora;
using namespace veltora::test;

namespace {

// Names that differ only in case, accents, a letter folded to two, digits, blanks and
// characters without weight, with two that fold to the same text.
const char* const kNames[] = {
    "ezra",
    "\xC3\xA9"
    "cole",
    "Ecole",
    "zebra",
    "\xC3\xA5ngstr\xC3\xB6m",
    "Apple",
    "apple",
    "Stra\xC3\x9F"
    "e",
    "STRASSE",
    "10 FM",
    "9 FM",
    "",
    "\xE2\x80\x8B",
    " Leading",
    "\xC3\x84",
    "a",
    "I\xCC\x87stanbul",
    "\xC4\xB0stanbul",
    "istanbul",
    "\xCE\xA3\xCE\xB9\xCF\x83",
};

// The tree's order written out: stations first, then the case-folded texts as
// localeAwareCompare has them, nodes that compare equal in the file's order.
QStringList Expected(const QStringList& stations, const QStringList& folders) {
    const auto before = [](const QString& a, const QString& b) {
        return a.toCaseFolded().localeAwareCompare(b.toCaseFolded()) < 0;
    };
    QStringList s = stations;
    QStringList f = folders;
    std::stable_sort(s.begin(), s.end(), before);
    std::stable_sort(f.begin(), f.end(), before);
    return s + f;
}

QStringList Children(const QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i) {
        texts << node->child(i)->text(0);
    }
    return texts;
}

class ScopedDefaultLocale {
public:
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(saved_); }
    ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
    ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
    QLocale saved_;
};

} // namespace

// Every level opens in the order of its names, whatever the order of the file, in each
// collation: the root's level holds every name as a station and as a folder, and so does
// a folder below it, in another order.
TEST_F(OrganizerTest, EachLevelOpensInTheOrderOfItsNamesInTheUsersCollation) {
    QStringList names;
    for (const char* name : kNames) {
        names << QString::fromUtf8(name);
    }
    // The root's level is long and the folder's short: they are sorted in their two ways.
    QStringList many = names;
    for (const QString& name : names) {
        many << name + " FM"
             << "fm." + name;
    }
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    const QLocale locales[] = {QLocale::c(), QLocale("de_DE"), QLocale("sv_SE"), QLocale("tr_TR")};
    for (const QLocale& locale : locales) {
        const ScopedDefaultLocale scoped(locale);
        QByteArray rows;
        int id = 0;
        const auto add = [&](int kind, int parent, const QString& name) {
            ++id;
            // In quotes, so that an empty name keeps the blank before it.
            rows += "Row" + QByteArray::number(id) + "=\"" + QByteArray::number(kind) + " " +
                    QByteArray::number(id) + " " + QByteArray::number(parent) + " M 098.500 " +
                    name.toUtf8() + "\"\n";
        };
        add(1, 0, "~below");
        for (const QString& name : many) {
            add(2, 0, name);
            add(1, 0, name);
        }
        for (const QString& name : reversed) {
            add(1, 1, name);
            add(2, 1, name);
        }
        WriteArchive("[Archive]\nRows=" + QByteArray::number(id) + "\n" + rows);
        auto d = Open();
        ASSERT_EQ(d->Root->childCount(), 2 * many.size() + 1);
        EXPECT_EQ(Children(d->Root), Expected(many, QStringList{"~below"} + many))
            << locale.name().toStdString();
        const QTreeWidgetItem* below = NodeById(*d, 1);
        ASSERT_NE(below, nullptr);
        EXPECT_EQ(Children(below), Expected(reversed, reversed)) << locale.name().toStdString();

        // The levels written in their order, as OK writes them, open in it again.
        const QString tree = Dump(d->Root);
        const std::vector<tArchiveRow> ordered = d->TreeRows();
        QByteArray again = "[Archive]\nRows=" + QByteArray::number(ordered.size()) + "\n";
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            again += "Row" + QByteArray::number(i + 1) + "=\"" +
                     ArchiveRowText(ordered[i]).toUtf8() + "\"\n";
        }
        WriteArchive(again);
        EXPECT_EQ(Dump(Open()->Root), tree) << locale.name().toStdString();
    }
    // The collations differ here, so each one was put to the test.
    const QString a = QString::fromUtf8("\xC3\xA5ngstr\xC3\xB6m");
    EXPECT_LT(QCollator(QLocale("de_DE")).compare(a, "zebra"), 0);
    EXPECT_GT(QCollator(QLocale("sv_SE")).compare(a, "zebra"), 0);
}

// A sort after names changed follows the new names.
TEST_F(OrganizerTest, ASortAfterARenameFollowsTheNewName) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz/Blues");
    Rename(*d, "Zydeco");
    Node(*d, "Talk")->setText(0, "Afternoon talk");
    EXPECT_EQ(Dump(d->Root),
              "Root(Abc,Low,Afternoon talk,Jazz(smooth,Zydeco),Root(Under the other Root))");
    ASSERT_TRUE(d->RadioTree->CustomSort(
        [](QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t) { return CompareNodes(a, b); },
        0));
    EXPECT_EQ(Dump(d->Root),
              "Root(Abc,Afternoon talk,Low,Jazz(smooth,Zydeco),Root(Under the other Root))");
    Select(*d, "Jazz/smooth");
    Rename(*d, "Zz smooth");
    d->RadioTree->CustomSort(
        [](QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t) { return CompareNodes(a, b); },
        0);
    EXPECT_EQ(Dump(d->Root),
              "Root(Abc,Afternoon talk,Low,Jazz(Zz smooth,Zydeco),Root(Under the other Root))");
}

// Stations show the style's loudspeaker, folders its closed folder and an expanded folder its
// open one: one picture of each, shared by every node, as the style draws it.
TEST_F(OrganizerTest, EachNodeShowsTheStylesPictureOfItsKind) {
    WriteArchive();
    auto d = Open();
    // Every station is drawn alike, the first as the others.
    d->RadioTree->expandAll();
    d->RadioTree->doItemsLayout();
    const QImage shot = d->RadioTree->viewport()->grab().toImage();
    const auto picture = [&](const QString& path) {
        const QRect row = d->RadioTree->visualItemRect(Node(*d, path));
        return shot.copy(row.x(), row.y(), row.height(), row.height());
    };
    EXPECT_EQ(picture("Abc"), picture("Low"));
    EXPECT_EQ(picture("Abc"), picture("Jazz/smooth"));
    d->RadioTree->collapseAll();

    QStyle* style = QApplication::style();
    const auto same = [](const QIcon& a, const QIcon& b) {
        return a.pixmap(16).toImage() == b.pixmap(16).toImage();
    };
    EXPECT_TRUE(same(NodeIcon(kImageStation), style->standardIcon(QStyle::SP_MediaVolume)));
    EXPECT_TRUE(same(NodeIcon(kImageClosedFolder), style->standardIcon(QStyle::SP_DirClosedIcon)));
    EXPECT_TRUE(same(NodeIcon(kImageOpenFolder), style->standardIcon(QStyle::SP_DirOpenIcon)));

    const auto shown = [](const QTreeWidgetItem* node) { return node->icon(0).cacheKey(); };
    EXPECT_EQ(shown(Node(*d, "Talk")), NodeIcon(kImageStation).cacheKey());
    EXPECT_EQ(shown(Node(*d, "Jazz/smooth")), NodeIcon(kImageStation).cacheKey());
    EXPECT_EQ(shown(Node(*d, "Jazz/Blues")), NodeIcon(kImageClosedFolder).cacheKey());
    EXPECT_EQ(shown(Node(*d, "Root")), NodeIcon(kImageClosedFolder).cacheKey());
    EXPECT_EQ(shown(d->Root), NodeIcon(kImageClosedFolder).cacheKey());

    d->Root->setExpanded(true);
    Node(*d, "Jazz")->setExpanded(true);
    EXPECT_EQ(shown(d->Root), NodeIcon(kImageOpenFolder).cacheKey());
    EXPECT_EQ(shown(Node(*d, "Jazz")), NodeIcon(kImageOpenFolder).cacheKey());
    EXPECT_EQ(shown(Node(*d, "Root")), NodeIcon(kImageClosedFolder).cacheKey());
    EXPECT_EQ(Node(*d, "Jazz")->Image(), kImageOpenFolder);
    Node(*d, "Jazz")->setExpanded(false);
    EXPECT_EQ(shown(Node(*d, "Jazz")), NodeIcon(kImageClosedFolder).cacheKey());
    EXPECT_EQ(Node(*d, "Jazz")->Image(), kImageClosedFolder);

    // Every row is as high as the root's row and no row is cut: each is at least as high as
    // the view makes it when it measures each row.
    const auto heights = [&d] {
        d->RadioTree->doItemsLayout();
        std::vector<int> h;
        for (QTreeWidgetItemIterator it(d->RadioTree); *it; ++it) {
            h.push_back(d->RadioTree->visualItemRect(*it).height());
        }
        return h;
    };
    d->RadioTree->expandAll();
    const std::vector<int> uniform = heights();
    d->RadioTree->setUniformRowHeights(false);
    const std::vector<int> measured = heights();
    ASSERT_EQ(uniform.size(), measured.size());
    for (std::size_t i = 0; i < uniform.size(); ++i) {
        EXPECT_EQ(uniform[i], measured.front()) << i;
        EXPECT_GE(uniform[i], measured[i]) << i;
    }
    EXPECT_GE(measured.front(), NodeIcon(kImageClosedFolder).actualSize(QSize(16, 16)).height());
}
