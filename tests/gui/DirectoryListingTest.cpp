// The order the lists show names in: whatever the names, that of the
// locale's collation without regard to case, names that collate equal by
// their bytes; plain ASCII names, sorted by a faster way, included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCollator>
#include <QFile>
#include <QLocale>

#include "ui/qt/DirectoryListing.h"

namespace quilmo {
namespace {

// The order by comparing every pair with the collator itself.
std::vector<std::string> CollatorOrder(std::vector<std::string> names) {
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English);
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const int compared = collator.compare(QFile::decodeName(QByteArray::fromStdString(a)),
                                              QFile::decodeName(QByteArray::fromStdString(b)));
        return compared != 0 ? compared < 0 : a < b;
    });
    return names;
}

std::vector<std::string> Made(std::uint32_t seed, bool asciiOnly) {
    const std::string others[] = {"ü", "Å", "é", "м", "ß", "日"};
    std::vector<std::string> names;
    for (int n = 0; n < 1500; ++n) {
        std::string name;
        const int length = 1 + static_cast<int>((seed >> 8) % 8);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t pick = (seed >> 8) % 100;
            if (!asciiOnly && pick >= 95) {
                name += others[pick % 6];
            } else {
                name += static_cast<char>(0x20 + pick % 95);
            }
        }
        names.push_back(name + ".mdl");
    }
    return names;
}

TEST(SortForDisplay, GivesTheCollatorsOrder) {
    const std::vector<std::string> named = {
        "b.MDL",    "A.mdl",    "a.mdl",  "_x.mdl",  "-y.mdl",  " space.mdl", "10.mdl",  "9.mdl",
        "Zeta.mdl", "zeta.mdl", "ab.mdl", "a b.mdl", "a-b.mdl", "a_b.mdl",    "a.b.mdl", "~t.mdl"};
    for (const auto& names : {named, Made(7, true), Made(11, false)}) {
        std::vector<std::string> sorted = names;
        SortForDisplay(sorted);
        EXPECT_EQ(sorted, CollatorOrder(names));
    }
}

}  // namespace
}  // namespace quilmo
