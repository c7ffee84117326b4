// GoogleTest main for tests that need the window system (offscreen is fine).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextCodec>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
