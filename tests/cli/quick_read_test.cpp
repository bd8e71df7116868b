// The quick read path of `tarvelon read`, which runs without Qt, against the full command
// line: the same output, messages and exit status, and the full command line for everything
// the quick path does not answer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using testing::RunProgram;
using Result = testing::ProgramResult;

class QuickReadTest : public testing::WorkDirTest {
  protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        // The quick path's program alone, without the full command line beside it: whatever
        // it does not answer itself fails to start the full command line, and says so.
        const QString alone = Path(QStringLiteral("alone"));
        ASSERT_TRUE(QDir().mkpath(alone));
        m_alone = alone + QStringLiteral("/tarvelon");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVELON_BINARY), m_alone));
        // The PDF renderer, which it starts from beside itself.
        const QString module = QStringLiteral("/tarvelon-pdf");
        ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(TARVELON_BINARY)).path() + module,
                                alone + module));
        const Result drawn =
            RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir,
                       {QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("label.png"),
                        QStringLiteral("HELLO-1234")});
        ASSERT_EQ(drawn.status, 0) << drawn.errBytes.toStdString();
    }
    QString m_alone;
};

TEST_F(QuickReadTest, AnswersAsTheFullCommandLineDoes) {
    const QImage label(Path(QStringLiteral("label.png")));
    ASSERT_FALSE(label.isNull());
    ASSERT_TRUE(label.save(Path(QStringLiteral("label.jpg")), "JPEG", 90));
    ASSERT_TRUE(label.convertToFormat(QImage::Format_ARGB32)
                    .save(Path(QStringLiteral("label-alpha.png")), "PNG"));
    QImage white(300, 80, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(Path(QStringLiteral("white.png")), "PNG"));
    ASSERT_TRUE(white.save(Path(QStringLiteral("tab\there.png")), "PNG"));
    ASSERT_TRUE(white.save(Path(QStringLiteral("étiquette.png")), "PNG"));
    // Bars that start like a symbol and then stop making sense.
    QImage broken = label.copy(0, 0, label.width() * 2 / 3, label.height());
    ASSERT_TRUE(broken.save(Path(QStringLiteral("broken.png")), "PNG"));
    ASSERT_EQ(RunProgram(QStringLiteral("convert"), m_dir,
                         {QStringLiteral("label.png"), QStringLiteral("label.gif")})
                  .status,
              0);
    for (const char* format : {"BMP", "TIFF", "WEBP", "PPM", "PGM", "PBM"}) {
        ASSERT_TRUE(label.save(Path(QStringLiteral("label.") + QString::fromLatin1(format).toLower()),
                               format));
    }
    // Two pages of a TIFF, the first cut short; and a PDF of the label.
    const QByteArray pdf = [] {
        const QByteArray stream = "q 300 0 0 80 0 0 cm BI /W 3 /H 1 /BPC 8 /CS /G ID \x00\xff\x00 EI Q";
        QByteArray out = "%PDF-1.4\n";
        QList<qsizetype> at;
        const auto object = [&](const QByteArray& body) {
            at << out.size();
            out += QByteArray::number(at.size()) + " 0 obj\n" + body + "\nendobj\n";
        };
        object("<< /Type /Catalog /Pages 2 0 R >>");
        object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 80] /Contents 4 0 R >>");
        object("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
               "\nendstream");
        const qsizetype xref = out.size();
        out += "xref\n0 5\n0000000000 65535 f \n";
        for (qsizetype offset : at) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
               "\n%%EOF\n";
        return out;
    }();
    {
        QFile file(Path(QStringLiteral("bars.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }
    QFile png(Path(QStringLiteral("label.png")));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png.readAll();
    QFile cut(Path(QStringLiteral("cut.png")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(pngBytes.left(pngBytes.size() / 2));
    cut.close();
    // Files that cannot be read, each answered with its message while the others read: a
    // FIFO no one writes to (opening one used to wait for a writer for ever) and a socket,
    // which no one can open.
    QFile(Path(QStringLiteral("empty.png"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("fifo"))).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(Path(QStringLiteral("socket")));
    ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sock);

    struct Case {
        const char* name;
        QStringList args;  // after "read"
        QString stdoutFile;
        QByteArray input;
    };
    const Case cases[] = {
        {"a drawing, found by the exact search", {QStringLiteral("label.png")}, {}, {}},
        {"a JPEG, found by the scan reader", {QStringLiteral("label.jpg")}, {}, {}},
        {"transparency over white", {QStringLiteral("label-alpha.png")}, {}, {}},
        {"nothing there", {QStringLiteral("white.png")}, {}, {}},
        {"a picture that does not load", {QStringLiteral("cut.png")}, {}, {}},
        {"missing, a folder and empty, among pictures",
         {QStringLiteral("label.png"), QStringLiteral("gone.png"), QStringLiteral("folder"),
          QStringLiteral("label.png/below"), QStringLiteral("empty.png"), QStringLiteral("label.gif")},
         {},
         {}},
        {"the same as JSON, with --at",
         {QStringLiteral("--json"), QStringLiteral("--at=19,25"), QStringLiteral("gone.png"),
          QStringLiteral("folder"), QStringLiteral("empty.png"), QStringLiteral("label.tiff")},
         {},
         {}},
        {"bars that do not read", {QStringLiteral("broken.png")}, {}, {}},
        {"a control character in the name, escaped in the message",
         {QStringLiteral("tab\there.png")},
         {},
         {}},
        {"a name beyond ASCII", {QStringLiteral("étiquette.png")}, {}, {}},
        {"standard output full", {QStringLiteral("label.png")}, QStringLiteral("/dev/full"), {}},
        {"BMP, GIF, TIFF, WebP, netpbm and PDF",
         {QStringLiteral("label.bmp"), QStringLiteral("label.gif"), QStringLiteral("label.tiff"),
          QStringLiteral("label.webp"), QStringLiteral("label.ppm"), QStringLiteral("label.pgm"),
          QStringLiteral("label.pbm"), QStringLiteral("bars.pdf")},
         {},
         {}},
        {"--at on a drawing", {QStringLiteral("--at"), QStringLiteral("19,25"), QStringLiteral("label.png")}, {}, {}},
        // The rows above the bars miss, the first row of bars reads and is placed.
        {"--at with --tries and --json",
         {QStringLiteral("--json"), QStringLiteral("--at=19,-3"), QStringLiteral("--tries"),
          QStringLiteral("5"), QStringLiteral("label.png")},
         {},
         {}},
        {"--at that misses, with too few tries",
         {QStringLiteral("--at"), QStringLiteral("19,-3"), QStringLiteral("--tries=+2"),
          QStringLiteral("--json"), QStringLiteral("label.png")},
         {},
         {}},
        {"--at inside the bars", {QStringLiteral("--at=200,25"), QStringLiteral("label.png")}, {}, {}},
        {"--at on every format, with --check",
         {QStringLiteral("--at"), QStringLiteral("19,25"), QStringLiteral("--check"),
          QStringLiteral("--tries=-99999999999999999999"), QStringLiteral("label.bmp"),
          QStringLiteral("label.gif"), QStringLiteral("label.tiff"), QStringLiteral("label.webp"),
          QStringLiteral("label.jpg"), QStringLiteral("bars.pdf"), QStringLiteral("white.png")},
         {},
         {}},
        {"every option but --at",
         {QStringLiteral("--all"), QStringLiteral("--check"), QStringLiteral("--full-ascii"),
          QStringLiteral("--json"), QStringLiteral("--dpi=150"), QStringLiteral("--pages"),
          QStringLiteral("1"), QStringLiteral("label.png"), QStringLiteral("white.png"),
          QStringLiteral("label.tiff"), QStringLiteral("broken.png")},
         {},
         {}},
        {"an empty file", {QStringLiteral("empty.png")}, {}, {}},
        {"a missing file", {QStringLiteral("gone.png")}, {}, {}},
        {"a folder", {QStringLiteral("folder")}, {}, {}},
        {"files that cannot be read among files that do",
         {QStringLiteral("label.png"), QStringLiteral("fifo"), QStringLiteral("gone.png"),
          QStringLiteral("empty.png"), QStringLiteral("label.tiff"), QStringLiteral("folder"),
          QStringLiteral("socket"), QStringLiteral("label.gif")},
         {},
         {}},
        {"the same as JSON",
         {QStringLiteral("--json"), QStringLiteral("fifo"), QStringLiteral("label.png"),
          QStringLiteral("socket"), QStringLiteral("gone.png")},
         {},
         {}},
        {"pages missing from a document", {QStringLiteral("--pages=2-9"), QStringLiteral("bars.pdf")}, {}, {}},
        {"standard input among files",
         {QStringLiteral("white.png"), QStringLiteral("-"), QStringLiteral("--"),
          QStringLiteral("label.gif")},
         {},
         pngBytes},
        {"a PDF on standard input", {QStringLiteral("--json"), QStringLiteral("-")}, {}, pdf},
        {"empty standard input", {QStringLiteral("-")}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args = QStringList{QStringLiteral("read")} + c.args;
        testing::RunOptions options;
        options.stdoutFile = c.stdoutFile;
        options.input = c.input;
        const Result quick = RunProgram(m_alone, m_dir, args, options);
        const Result full =
            RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir, args, options);
        ASSERT_NE(full.status, -1);
        EXPECT_FALSE(quick.errBytes.contains("cannot start the command line"))
            << "the quick path did not answer";
        EXPECT_EQ(quick.status, full.status);
        EXPECT_EQ(quick.out.toStdString(), full.out.toStdString());
        EXPECT_EQ(quick.errBytes.toStdString(), full.errBytes.toStdString());
        // And through the program as installed, whichever path answers.
        const Result installed =
            RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, options);
        EXPECT_EQ(installed.status, full.status);
        EXPECT_EQ(installed.out.toStdString(), full.out.toStdString());
        EXPECT_EQ(installed.errBytes.toStdString(), full.errBytes.toStdString());
    }
}

// Plain read answers one line per picture, the symbol most lines agree on and then the
// largest, wherever it lies; --all gives every symbol, top to bottom.
TEST_F(QuickReadTest, PlainReadPrintsOneSymbolAllPrintsEvery) {
    const Result drawn =
        RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir,
                   {QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("small.png"),
                    QStringLiteral("SMALL-9")});
    ASSERT_EQ(drawn.status, 0) << drawn.errBytes.toStdString();
    const QImage small = QImage(Path(QStringLiteral("small.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage label = QImage(Path(QStringLiteral("label.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(small.isNull());
    ASSERT_FALSE(label.isNull());
    const QImage large = label.scaled(label.size() * 2);
    QImage both(std::max(small.width(), large.width()), small.height() + large.height(),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) both.setPixel(x, y, small.pixel(x, y));
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            both.setPixel(x, small.height() + y, large.pixel(x, y));
    ASSERT_TRUE(both.save(Path(QStringLiteral("both.jpg")), "JPEG", 90));
    for (const QString& program : {m_alone, QStringLiteral(TARVELON_CLI_BINARY)}) {
        SCOPED_TRACE(program.toStdString());
        const Result plain =
            RunProgram(program, m_dir, {QStringLiteral("read"), QStringLiteral("both.jpg")});
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.out.toStdString(), "HELLO-1234\n");
    }
    const Result all = RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir,
                                  {QStringLiteral("read"), QStringLiteral("--all"),
                                   QStringLiteral("both.jpg")});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out.toStdString(), "SMALL-9\nHELLO-1234\n");
}

// Standard input in a format only Qt reads is read whole before its format is known: the
// full command line is given the same bytes.
TEST_F(QuickReadTest, StandardInputOnlyQtReadsGoesToTheFullCommandLineWhole) {
    const QImage label(Path(QStringLiteral("label.png")));
    ASSERT_TRUE(label.save(Path(QStringLiteral("label.xpm")), "XPM"));
    QFile xpm(Path(QStringLiteral("label.xpm")));
    ASSERT_TRUE(xpm.open(QIODevice::ReadOnly));
    testing::RunOptions options;
    options.input = xpm.readAll();
    const QStringList args = {QStringLiteral("read"), QStringLiteral("-")};
    const Result via = RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, options);
    EXPECT_EQ(via.status, 0) << via.errBytes.toStdString();
    EXPECT_EQ(via.out, QStringLiteral("HELLO-1234\n"));
}

TEST_F(QuickReadTest, LeavesEverythingElseToTheFullCommandLine) {
    ASSERT_TRUE(
        QImage(Path(QStringLiteral("label.png"))).save(Path(QStringLiteral("label.xpm")), "XPM"));

    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"a format read through Qt", {QStringLiteral("read"), QStringLiteral("label.xpm")}},
        {"a format read through Qt, among others",
         {QStringLiteral("read"), QStringLiteral("label.png"), QStringLiteral("label.xpm")}},
        {"--tries without --at",
         {QStringLiteral("read"), QStringLiteral("--tries"), QStringLiteral("2"),
          QStringLiteral("label.png")}},
        {"--at with a sign the quick path leaves alone",
         {QStringLiteral("read"), QStringLiteral("--at"), QStringLiteral("+19,25"),
          QStringLiteral("label.png")}},
        {"a value the full command line refuses",
         {QStringLiteral("read"), QStringLiteral("--dpi"), QStringLiteral("20"),
          QStringLiteral("label.png")}},
        {"drawing a BMP",
         {QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("t.bmp"),
          QStringLiteral("A")}},
        {"the help", {QStringLiteral("--help")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result alone = RunProgram(m_alone, m_dir, c.args);
        EXPECT_EQ(alone.status, 2);
        EXPECT_TRUE(alone.errBytes.startsWith("tarvelon: cannot start the command line"))
            << alone.errBytes.toStdString();
        EXPECT_TRUE(alone.out.isEmpty());
    }
}

// A file is opened once, when it is first looked at: one that vanishes before that is
// reported alone and the rest read, and one removed after it is read from the file it
// opened; a FIFO whose writer keeps it open for a while gets its message, and nothing waits
// for ever.
TEST_F(QuickReadTest, AFileThatVanishesAfterTheListingIsReportedAlone) {
    {
        // Larger than what is read whole when first looked at, so it stays open until its
        // turn: the drawing with bytes after its end, which no decoder reads.
        QFile label(Path(QStringLiteral("label.png")));
        ASSERT_TRUE(label.open(QIODevice::ReadOnly));
        QFile kept(Path(QStringLiteral("kept.png")));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(label.readAll() + QByteArray(4096, '\0'));
        QFile big(Path(QStringLiteral("big.png")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(3 << 20, '\0'));
    }
    const QByteArray fifo = QFile::encodeName(Path(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opened for reading and writing, which does not wait: the program's read of the FIFO
    // waits for this writer until it closes.
    const int writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    QProcess program;
    program.setWorkingDirectory(m_dir);
    program.start(m_alone, {QStringLiteral("read"), QStringLiteral("label.png"),
                            QStringLiteral("kept.png"), QStringLiteral("fifo"),
                            QStringLiteral("big.png"), QStringLiteral("label.png")});
    ASSERT_TRUE(program.waitForStarted());
    // Until the program holds the FIFO open: the files before it have been looked at, those
    // after it not yet.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
    bool holds = false;
    for (int tries = 0; tries < 1000 && !holds; ++tries) {
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System))
            holds = holds || fd.symLinkTarget() == QString::fromLocal8Bit(fifo);
        if (!holds) QThread::msleep(10);
    }
    EXPECT_TRUE(holds);
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("kept.png"))));
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("big.png"))));
    ::close(writer);
    ASSERT_TRUE(program.waitForFinished(60'000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(),
              "label.png\tHELLO-1234\nkept.png\tHELLO-1234\nlabel.png\tHELLO-1234\n");
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "tarvelon: cannot read 'fifo': not a picture\n"
              "tarvelon: cannot read 'big.png': no such file\n");
}

// Pictures over the decoders' limit of 64 megapixels, up to 256, are reduced while they load,
// in a bounded memory; their symbols' places are in the file's pixels. A large BMP is read
// within its grey levels and a little more.
TEST_F(QuickReadTest, PicturesOverTheDecodersLimitAreReducedWhileTheyLoad) {
    const Result drawn = RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir,
                                    {QStringLiteral("draw"), QStringLiteral("--scale"),
                                     QStringLiteral("4"), QStringLiteral("-o"),
                                     QStringLiteral("large.png"), QStringLiteral("HELLO-1234")});
    ASSERT_EQ(drawn.status, 0);
    // 252 megapixels as grey PNG, grey JPEG and colour JPEG; and a PNG whose header claims
    // 280 megapixels. Each read is a process of its own, whose peak memory is measured.
    const Result made = RunProgram(QStringLiteral("/usr/bin/python3"), m_dir,
                                   {QStringLiteral("-c"), QStringLiteral(R"(
import struct, zlib
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
page = Image.new("L", (18000, 14000), 255)
page.paste(Image.open("large.png").convert("L"), (8000, 7000))
page.save("grey.png", compress_level=1)
page.save("grey.jpg", quality=90)
page.convert("RGB").save("colour.jpg", quality=90)
del page
page = Image.new("RGB", (4608, 3456), (255, 255, 255))
page.paste(Image.open("large.png").convert("RGB"), (2000, 1500))
page.save("page.bmp")
del page
header = struct.pack(">IIBBBBB", 20000, 14000, 8, 0, 0, 0, 0)
chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                            struct.pack(">I", zlib.crc32(kind + data)))
open("claims.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header))
)")});
    ASSERT_EQ(made.status, 0) << made.errBytes.toStdString();
    // Measured from a small process: a child's peak counts what its parent held before.
    const Result read = RunProgram(QStringLiteral("/usr/bin/python3"), m_dir,
                                   {QStringLiteral("-c"), QStringLiteral(R"(
import os, subprocess, sys
for name in ["grey.png", "grey.jpg", "colour.jpg", "claims.png", "page.bmp"]:
    child = subprocess.Popen([sys.argv[1], "read", "--json", name], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    out, err = child.stdout.read(), child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    print(name, os.waitstatus_to_exitcode(status), usage.ru_maxrss, out.strip(), err.strip(),
          sep="|")
)"),
                                    m_alone});
    ASSERT_EQ(read.status, 0) << read.errBytes.toStdString();
    const QStringList lines = QString::fromUtf8(read.out).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 5) << read.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        const QStringList fields = lines[i].split(u'|');
        ASSERT_EQ(fields.size(), 5);
        SCOPED_TRACE(fields[0].toStdString());
        EXPECT_EQ(fields[1], QStringLiteral("0")) << fields[4].toStdString();
        EXPECT_TRUE(fields[3].contains(QStringLiteral("\"text\":\"HELLO-1234\"")));
        // The bars begin 80 pixels into the drawing, placed at 8000, 7000.
        EXPECT_TRUE(fields[3].contains(QStringLiteral("\"corners\":[[8080.0,7004.0]")))
            << fields[3].toStdString();
        // At full size the grey levels alone would take 252 MB, colour pixels 1 GB.
        const qint64 peakKb = fields[2].toLongLong();
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 160 * 1024);
    }
    // A 16-megapixel BMP of 24 bits (48 MB) is read within 2 bytes a pixel and 16 MB: its
    // grey levels, and its file given back as it is read.
    const QStringList bmp = lines[4].split(u'|');
    ASSERT_EQ(bmp.size(), 5);
    EXPECT_EQ(bmp[1], QStringLiteral("0"));
    EXPECT_TRUE(bmp[3].contains(QStringLiteral("\"corners\":[[2080.0,1504.0]")))
        << bmp[3].toStdString();
    EXPECT_LT(bmp[2].toLongLong(), (4608 * 3456 * 2 + (16 << 20)) / 1024);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("claims.png|2|")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("|tarvelon: cannot read 'claims.png': picture "
                                                 "too large (20000 x 14000, more than 256 "
                                                 "megapixels)")))
        << lines[3].toStdString();
}

// The full command line is a program of its own, which may be started without a verb: it
// must not take the first of no arguments.
TEST_F(QuickReadTest, FullCommandLineWithoutAVerbSaysWhatItNeeds) {
    const Result bare = RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir, {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.errBytes.startsWith("tarvelon: no command given: use draw or read"))
        << bare.errBytes.toStdString();
}

}  // namespace
}  // namespace tarvelon
