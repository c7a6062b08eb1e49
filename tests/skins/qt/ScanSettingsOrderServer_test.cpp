// The scan-settings form's connection test opens the session of the order
// transfer, which the scanning workflow gives it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "platform/MessageSink.h"
#include "scanner/qt/ScanSettingsFormFixture.h"
#include "support/FtpServer.h"

namespace {

using Form = TPSkinScanPrefFeatureForm;
using scanformtest::ScanSettingsForm;

// The connection test opens the session an upload opens: connect, log in,
// open (or make) the order folder.
TEST_F(ScanSettingsForm, TestConnectionOpensTheOrderServersSession) {
  testsupport::TFtpTestServer server;
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->ButtonFtpTestConnection->isEnabled());
  form->EditFtpHost->setText(QString::fromStdString(" FTP://" + server.Host()));
  form->EditFtpUserName->setText(QString::fromStdString(server.User()));
  form->EditFtpPassword->setText(QString::fromStdString(server.Password()));
  form->EditFtpDefaultOrderDir->setText("orders");
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  form->ButtonFtpTestConnection->click();
  EXPECT_EQ(sink.LastText(), "Ftp connection works normally");
  EXPECT_TRUE(std::filesystem::is_directory(server.Root() + "/orders"));
  form->EditFtpPassword->setText("Wrong-Secret-5");
  form->ButtonFtpTestConnection->click();
  EXPECT_EQ(sink.LastText().rfind("Ftp server connected, but unable to log in - ", 0), 0u) << sink.LastText();
  EXPECT_EQ(sink.LastText().find("Wrong-Secret-5"), std::string::npos);
}

}  // namespace
