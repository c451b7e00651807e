/*
 * Helpers for the window tests: one polls a condition while the event loop keeps running, the
 * other fills a folder with numbered files to send.
 */
#include "UploadFixture.h"

#include <QElapsedTimer>

#include "testkit/DicomFiles.h"

bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Checked only after the condition failed, so a condition already true succeeds even with
        // a limit of 0.
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

QString MakeDicomFolder(const QString& parent, const QString& name, int count) {
    const QString folder = parent + "/" + name;
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i) {
        QFile file(QStringLiteral("%1/IM%2.dcm").arg(folder).arg(i));
        if (file.open(QIODevice::WriteOnly)) {
            const std::string bytes = DicomLikeBytes(static_cast<std::size_t>(1000 * i));
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
    }
    return folder;
}
