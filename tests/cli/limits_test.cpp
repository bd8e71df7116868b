// Inputs refused at their limits, with the memory they take while refused: the peak of the
// process, as the system counts it, against the limit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "picture/picture_decoder.h"
#include "support/run_program.h"

namespace tarvelon {
namespace {

// AddressSanitizer's allocator copies where the system's remaps, and keeps freed memory for a
// while: under it the peaks say nothing about the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeaksMeasured = false;
#else
constexpr bool kPeaksMeasured = true;
#endif

struct Measured {
    int status = -1;
    long peakKb = 0;  // the largest resident size the process had
    std::string err;
};

// Runs the program with args in dir, standard input from stdinPath, standard error into a
// file there.
Measured RunMeasured(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinPath, const QString& dir) {
    const std::string errPath = QDir(dir).filePath(QStringLiteral("stderr.txt")).toStdString();
    const testing::SpawnedResult ended = testing::WaitProgram(
        testing::StartProgram(program, dir.toStdString(), args, {stdinPath, {}, errPath}));
    Measured result;
    result.status = ended.status;
    result.peakKb = ended.peakKb;
    QFile err(QString::fromStdString(errPath));
    if (err.open(QIODevice::ReadOnly)) result.err = err.readAll().toStdString();
    return result;
}

// Used to go wrong: endless standard input was refused at its limit, 513 MB, with 1.06 GB
// taken (the buffer grew by copying); data too large to draw with its line at --scale 20
// was refused only once drawn, with 262 MB taken.
TEST(Limits, RefusedWithinTheirMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const long inputLimitKb = long(kMaxPictureFileBytes >> 10);
    // Beyond what is read, the program itself: its libraries and Qt's.
    constexpr long kProgramKb = 64 << 10;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string stdinPath;
        int status;
        std::string message;
        long maxPeakKb;
    };
    const Case cases[] = {
        {"endless standard input",
         {"read", "-"},
         "/dev/zero",
         2,
         "cannot read standard input: picture too large (more than 513 MB)",
         inputLimitKb + kProgramKb},
        {"a line too long for a batch from endless standard input",
         {"draw", "--batch", "-", "-o", "."},
         "/dev/zero",
         2,
         "line 1 is longer than 1048576 bytes",
         kProgramKb},
        {"data too large to draw with its line at --scale 20",
         {"draw", "--scale", "20", "-o", "t.png", std::string(140, 'A')},
         "/dev/null",
         2,
         "picture too large: 60400 x 1300 pixels",
         kProgramKb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured result = RunMeasured(TARVELON_BINARY, c.args, c.stdinPath, dir.path());
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (kPeaksMeasured) {
            EXPECT_LE(result.peakKb, c.maxPeakKb);
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("t.png"))));
    }
}

}  // namespace
}  // namespace tarvelon
