#include <gtest/gtest.h>

#include <QStringList>

#include "cli/cli_support.h"

namespace tarvelon {
namespace {

// What the argument reader hands a command: "name" for an option, "=value" for its value,
// anything else as it is.
QStringList Walk(const QStringList& args) {
    Arguments reader(args);
    QStringList seen;
    while (!reader.AtEnd()) {
        bool isOption = false;
        const QString arg = reader.Next(&isOption);
        if (!isOption) {
            seen << arg;
            continue;
        }
        seen << QStringLiteral("option ") + arg;
        if (arg == u"--at" || reader.HasInlineValue()) {
            QString value;
            if (reader.Value(arg, &value)) seen << u'=' + value;
        }
    }
    return seen;
}

TEST(Arguments, DoubleDashEndsTheOptionsAndIsNoArgument) {
    struct Case {
        const char* name;
        QStringList args;
        QStringList seen;
    };
    const Case cases[] = {
        {"plain", {"a.png", "b.png"}, {"a.png", "b.png"}},
        {"option with a value", {"--at", "1,1", "a.png"}, {"option --at", "=1,1", "a.png"}},
        {"inline value", {"--scale=3", "A"}, {"option --scale", "=3", "A"}},
        {"dash is standard input", {"-"}, {"-"}},
        {"data after --", {"--", "-42"}, {"-42"}},
        {"a second -- is data", {"--", "--"}, {"--"}},
        {"options after -- are data", {"A", "--", "--check"}, {"A", "--check"}},
        // A trailing "--" used to be read as an argument, or to read past the end of the list.
        {"trailing --", {"a.png", "--"}, {"a.png"}},
        {"trailing -- after an option",
         {"--at", "1,1", "a.png", "--"},
         {"option --at", "=1,1", "a.png"}},
        {"-- alone", {"--"}, {}},
        {"-- as an option's value", {"--at", "--"}, {"option --at", "=--"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Walk(row.args).join(u'|').toStdString(), row.seen.join(u'|').toStdString());
    }
}

TEST(Arguments, CountsOfAnySizeAreClamped) {
    struct Case {
        const char* text;
        bool ok;
        qint64 value;
    };
    const Case cases[] = {
        {"5", true, 5},
        {"+7", true, 7},
        {"-3", true, -3},
        {"99", true, 12},
        // Beyond 64 bits used to be "not a whole number" while 2^63 - 1 was clamped.
        {"9223372036854775808", true, 12},
        {"-99999999999999999999999", true, -12},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5x", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        qint64 value = 0;
        EXPECT_EQ(ParseClampedInt(QString::fromLatin1(row.text), -12, 12, &value), row.ok);
        if (row.ok) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(Messages, LongDataIsShortenedWithItsLength) {
    EXPECT_EQ(QuotedData(QStringLiteral("A1")), QStringLiteral("'A1'"));
    const QString sixty(60, u'B');
    EXPECT_EQ(QuotedData(sixty), u'\'' + sixty + u'\'');
    EXPECT_EQ(QuotedData(sixty + u'C'), u'\'' + sixty + QStringLiteral("...' (61 characters)"));
    // A surrogate pair across the cut is left out whole rather than halved.
    const QString pair = QString(59, u'D') + QStringLiteral("\U0001F600") + QStringLiteral("EE");
    EXPECT_EQ(QuotedData(pair), u'\'' + QString(59, u'D') + QStringLiteral("...' (63 characters)"));
}

}  // namespace
}  // namespace tarvelon
