#include "dialogs.h"

#include <QGuiApplication>
#include <QMessageBox>

#ifdef _WIN32
#include <windows.h>
// After <windows.h>: ShellExecuteA.
#include <shellapi.h>
#else
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#endif

void UserDialogs::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QString::fromLocal8Bit(text), QMessageBox::Ok);
    box.exec();
}

bool UserDialogs::AskYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                    QString::fromLocal8Bit(text), QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void UserDialogs::ShellOpen(const std::string& target) {
#ifdef _WIN32
    // The shell's own "open": a folder in the file manager, an address in the default browser.
    ShellExecuteA(GetDesktopWindow(), "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
    const QString text = QString::fromLocal8Bit(target);
    const QUrl url = text.contains(QLatin1String("://"))
                         ? QUrl(text)
                         : QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    QDesktopServices::openUrl(url);
#endif
}
