#pragma once

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/controls/NewLabel.h"
#include "testkit/ServiceProcess.h"

// A main window test against the real local service. The service belongs to the fixture, so it
// stops only after the window's session has hung up its kept-alive connections.
class ServedWindowTest : public MainWindowTest {
protected:
    ServiceProcess& StartService(const ServiceProcess::Accounts& accounts = {},
                                 const std::vector<std::string>& extraArgs = {}) {
        m_service.emplace(accounts, extraArgs);
        return *m_service;
    }

    std::optional<ServiceProcess> m_service;
};

// Every text the status line showed, in order: the label repaints at once on each change, so
// its paints show each text that was ever visible.
class StatusRecorder : public QObject {
public:
    explicit StatusRecorder(CNewLabel* label) : m_label(label) { label->installEventFilter(this); }
    std::vector<std::string> texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const std::string text = m_label->text().toStdString();
            // The empty line of an idle window is not one of the run's texts.
            if (!text.empty() && (texts.empty() || texts.back() != text)) {
                texts.push_back(text);
            }
        }
        return false;
    }

private:
    CNewLabel* m_label;
};

// Runs the window's event loop until the condition holds or the limit passes.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 30000);

// A folder of small files that carry the DICOM signature.
QString MakeDicomFolder(const QString& parent, const QString& name, int count);
