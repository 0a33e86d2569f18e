// Entry of the window tests: one offscreen QApplication for the whole run, then every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TQ740_TEST_FONTCONFIG
    // Windows are laid out with exactly the faces the program's package brings, as on a fresh machine,
    // whatever else this one has installed.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE") &&
        QFileInfo::exists(QStringLiteral(TQ740_TEST_FONTCONFIG)))
        qputenv("FONTCONFIG_FILE", TQ740_TEST_FONTCONFIG);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
