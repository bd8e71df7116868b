#include <gtest/gtest.h>

#include <QStringList>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using Result = testing::ProgramResult;

class PdfPassword : public testing::WorkDirTest {
  protected:
    Result Run(const QString& program, const QStringList& args,
               const QStringList& environment = {}) {
        testing::RunOptions options;
        options.environment = environment;
        return testing::RunProgram(program, m_dir, args, options);
    }
};

// An encrypted PDF (qpdf's AES-256, a user and an owner password) used to be refused with
// no way to give its password. Either password opens it, from --password or from the
// environment; without one, or with a wrong one, it is refused saying so, and the password
// never shows in a message. The quick path and the full command line answer alike.
TEST_F(PdfPassword, EncryptedPdfReadsWithItsPasswordOnly) {
    const QString tarvelon = QStringLiteral(TARVELON_BINARY);
    ASSERT_EQ(Run(tarvelon, {"draw", "--module", "0.4", "-o", "plain.pdf", "LOCKED-1"}).status, 0);
    const Result encrypt = Run(QStringLiteral("qpdf"), {"--encrypt", "user-pw", "owner-pw", "256",
                                                        "--", "plain.pdf", "locked.pdf"});
    ASSERT_EQ(encrypt.status, 0) << encrypt.err.toStdString();

    struct Case {
        const char* name;
        QStringList options;
        QStringList environment;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"no password",
         {},
         {},
         2,
         "",
         "cannot read 'locked.pdf': encrypted PDF: it needs a password"},
        {"user password", {"--password", "user-pw"}, {}, 0, "locked.pdf:1\tLOCKED-1\n", ""},
        {"owner password", {"--password=owner-pw"}, {}, 0, "locked.pdf:1\tLOCKED-1\n", ""},
        {"wrong password",
         {"--password", "guess-pw"},
         {},
         2,
         "",
         "cannot read 'locked.pdf': encrypted PDF: the password is wrong"},
        {"from the environment",
         {},
         {"TARVELON_PDF_PASSWORD=user-pw"},
         0,
         "locked.pdf:1\tLOCKED-1\n",
         ""},
        {"--password before the environment",
         {"--password", "guess-pw"},
         {"TARVELON_PDF_PASSWORD=user-pw"},
         2,
         "",
         "the password is wrong"},
        {"a PDF without a password ignores one",
         {"--password", "any-pw", "plain.pdf"},
         {},
         0,
         "plain.pdf:1\tLOCKED-1\n",
         ""},
    };
    for (const QString& program : {tarvelon, QStringLiteral(TARVELON_CLI_BINARY)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((program + u' ' + c.name).toStdString());
            QStringList args{"read"};
            args << c.options;
            if (!c.options.contains("plain.pdf")) args << "locked.pdf";
            const Result result = Run(program, args, c.environment);
            EXPECT_EQ(result.status, c.status) << result.err.toStdString();
            EXPECT_EQ(result.out.toStdString(), c.out);
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.err))) << result.err.toStdString();
            EXPECT_FALSE(result.err.contains(QStringLiteral("-pw"))) << result.err.toStdString();
        }
    }
    // With --json too, the reason is the file's error.
    const Result json = Run(tarvelon, {"read", "--json", "locked.pdf"});
    EXPECT_EQ(json.status, 2);
    EXPECT_TRUE(json.out.contains("encrypted PDF: it needs a password")) << json.out.toStdString();
    // A wrong password is a cause of its own, not a damaged document.
    for (const QString& program : {tarvelon, QStringLiteral(TARVELON_CLI_BINARY)}) {
        const Result wrong = Run(program, {"read", "--json", "--password", "guess-pw", "locked.pdf"});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_TRUE(wrong.out.contains("\"error_code\":\"wrong-password\"")) << wrong.out.toStdString();
        EXPECT_FALSE(wrong.out.contains("guess-pw")) << wrong.out.toStdString();
    }
}

}  // namespace
}  // namespace tarvelon
