#include "UploadFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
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
            file.write(QByteArray(128, '\0') + "DICM" + QByteArray(1000 * i, 'x'));
        }
    }
    return folder;
}

SilentServer::SilentServer() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Close();
        return;
    }
    m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
    Close();
}

std::string SilentServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void SilentServer::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
