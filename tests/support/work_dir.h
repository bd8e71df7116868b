#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifndef TARVELON_TEST_WORK_DIR
#error "TARVELON_TEST_WORK_DIR: the folder in the build tree for the tests' work directories"
#endif

namespace tarvelon::testing {

/// A test with a work directory of its own in the build tree, named after the suite and the
/// test and emptied when the test starts: what a test leaves there stays to look at after a
/// failure, and is removed after a pass (so that no FIFO or socket a test made is left for a
/// later walk of the build tree to open).
class WorkDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = QStringLiteral(TARVELON_TEST_WORK_DIR "/%1.%2")
                    .arg(QString::fromLatin1(info->test_suite_name()),
                         QString::fromLatin1(info->name()));
        QDir(m_dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir));
    }

    void TearDown() override {
        if (!HasFailure()) QDir(m_dir).removeRecursively();
    }

    QString Path(const QString& name) const { return m_dir + u'/' + name; }
    /// The bytes of a file in the work directory; empty when it cannot be read.
    QByteArray ReadFile(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_dir;
};

}  // namespace tarvelon::testing
