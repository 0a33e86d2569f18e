// A flood of files handed over by later copies of the program: they are opened one at a time from
// the event loop and the ones that cannot be opened are said together, one box at a time, however
// many arrive (a box per file stacked every box inside the last until the window died).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/hand_over_queue.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

int VisibleBoxes() {
    int boxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
    return boxes;
}

TEST(HandOverFlood, FilesThatCannotBeOpenedAreSaidTogetherOneBoxAtATime) {
    testing::MainWindowFixture f;
    QTemporaryDir folder;
    auto damaged = [&](int n) {
        const std::filesystem::path path = folder.filePath(QStringLiteral("bad%1.txt").arg(n)).toStdString();
        std::ofstream(path, std::ios::binary) << "N=PDW\r\nT=1..5\r\n";
        return path;
    };
    constexpr int kFlood = 300, kLater = 5;
    int deepest = 0;
    testing::ModalAnswerer answer;
    answer.Seen = [&](QMessageBox*) {
        deepest = std::max(deepest, VisibleBoxes());
        // More files arrive while the box is up: they wait for it to go.
        if (answer.Texts.size() == 1)
            for (int n = 0; n < kLater; ++n) f.Window().OpenHandedOverFile(damaged(kFlood + n));
    };
    for (int n = 0; n < kFlood; ++n) f.Window().OpenHandedOverFile(damaged(n));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Texts.size() >= 2; }, 20000)) << answer.Texts.size();
    QTest::qWait(100);
    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(answer.Texts.size(), 2);
    // Each failure names its file (and, on a line of its own, what is wrong with it); then the count
    // of those not listed.
    const QStringList first = answer.Texts[0].split(QLatin1Char('\n'));
    EXPECT_EQ(answer.Texts[0].count(QStringLiteral("File Error:")),
              static_cast<int>(HandOverQueue::kMaxListedFailures));
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("File Error:"))) << first[0].toStdString();
    EXPECT_TRUE(first[0].contains(QStringLiteral("bad0.txt"))) << first[0].toStdString();
    const int unlisted = kFlood - static_cast<int>(HandOverQueue::kMaxListedFailures);
    EXPECT_TRUE(first.last().contains(QString::number(unlisted))) << first.last().toStdString();
    EXPECT_EQ(answer.Texts[1].count(QStringLiteral("File Error:")), kLater) << answer.Texts[1].toStdString();
}

TEST(HandOverQueue, IsBoundedAndCountsWhatItDropped) {
    HandOverQueue queue;
    for (size_t n = 0; n < HandOverQueue::kMaxWaiting; ++n) EXPECT_TRUE(queue.Push("f" + std::to_string(n)));
    EXPECT_FALSE(queue.Push("one too many"));
    EXPECT_EQ(queue.Waiting(), HandOverQueue::kMaxWaiting);
    EXPECT_EQ(queue.Pop(), std::filesystem::path("f0"));
    EXPECT_TRUE(queue.HasFailures());
    queue.Failed("File Error:f0");
    const std::string said = queue.TakeFailures();
    EXPECT_EQ(said.substr(0, said.find('\n')), "File Error:f0");
    EXPECT_NE(said.find('1'), std::string::npos) << said;  // the one dropped
    EXPECT_FALSE(queue.HasFailures());
}

}  // namespace
}  // namespace tq
