#include <QApplication>
#include <QIcon>
#include <QPointer>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>

#include "getpage.h"
#include "sessionend.h"
#include "unit1.h"
#include "version.h"
#include "webbrowser.h"

int main(int argc, char* argv[]) {
    // libcurl's global set-up is not thread-safe: do it before any thread exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mossgrab"));
    QApplication::setApplicationVersion(QLatin1String(MossgrabVersion));

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/mossgrab/icon.png")));
    FollowSystemProxySettings();
    const QPointer<TForm1> Form1 = new TForm1;
    Form1->setAttribute(Qt::WA_DeleteOnClose);
    Form1->show();
    // The session's end (log-out, shutdown) closes no window: a transfer still running is
    // stopped and its ".down" removed there and then, and the program ends as after a close,
    // out of whatever loop it is in (a box's too).
    const SessionEnd sessionEnd([&Form1] {
        if (Form1 && Form1->Attempt)
            Form1->Attempt->EndSession();
        QCoreApplication::exit(0);
    });
    const int result = QApplication::exec();
    // The loop may end before the closed window's deferred deletion has come round; destroying
    // it here is what stops a running transfer and removes its ".down" (TDownloadAttempt).
    delete Form1.data();
    // A worker that did not end in time is not waited for any longer: the process ends here,
    // before anything it still uses (libcurl, the application object) is torn down under it.
    if (TGetPage::RunningCount() > 0) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    curl_global_cleanup();
    return result;
}
