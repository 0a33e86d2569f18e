// After a restart the history and favourites lists show what their files hold, before any capture
// arrives or any favourite is added.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTemporaryDir>

#include "app/ui/main_window.h"
#include "files/capture_list.h"

namespace tq {
namespace {

TStoredCapture SmallCapture() {
    TStoredCapture capture;
    capture.RawData = {40, 40, 40, 40, 40, 40, 40, 40, 40, 40};
    capture.Header.RawLength = static_cast<int32_t>(capture.RawData.size());
    return capture;
}

TEST(MainWindowStartUp, ListsShowTheEntriesOfTheirFiles) {
    QTemporaryDir data;
    CaptureList history;
    CaptureList favourites;
    for (int i = 0; i < 3; ++i) history.Add(SmallCapture());
    favourites.Add(SmallCapture());
    favourites.Add(SmallCapture());
    ASSERT_TRUE(SaveHistory(history, data.path().toStdString()));
    ASSERT_TRUE(SaveFavourites(favourites, data.path().toStdString()));

    MainWindowOptions options;
    options.DataFolder = data.path().toStdString();
    TfmMain window(options);
    auto* lbHistory = window.findChild<QAbstractItemView*>(QStringLiteral("lbHistory"));
    auto* lbLib = window.findChild<QAbstractItemView*>(QStringLiteral("lbLib"));
    ASSERT_TRUE(lbHistory && lbLib);
    EXPECT_EQ(lbHistory->model()->rowCount(), 3);
    EXPECT_EQ(lbLib->model()->rowCount(), 2);
}

}  // namespace
}  // namespace tq
