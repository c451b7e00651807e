#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

#include "GuiTestSupport.h"
#include "app/CirroliftDlg.h"
#include "support/LxRegistry.h"
#include "upload/SettingNames.h"

// A main window opened on this test's own settings and HTTP session, with helpers to reach its
// controls by name and to read or seed the settings store. A service the test starts must be a
// member of the test's fixture: it stops after TearDown has closed the session's idle
// connections, so it need not wait for them to time out.
class MainWindowTest : public GuiTest {
protected:
    void TearDown() override {
        m_dlg.reset();
        m_session.CloseIdleConnections();
        GuiTest::TearDown();
    }

    CCirroliftDlg& Open() {
        m_dlg = std::make_unique<CCirroliftDlg>(m_session);
        m_dlg->show();
        QApplication::processEvents();
        return *m_dlg;
    }

    template <typename T = QWidget>
    T* W(const char* name) const {
        T* widget = m_dlg->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    bool Enabled(const char* name) const { return W(name)->isEnabled(); }
    QString Text(const char* name) const;
    // A widget's tooltip as it reads on the screen (rich text rendered to plain).
    std::string ShownToolTip(const char* name) const;
    // Clicks where a person would: on a radio button's or check box's mark, which is live even
    // when the button is wider than its text.
    void Click(const char* name) {
        QAbstractButton* button = W<QAbstractButton>(name);
        const bool marked = button->inherits("QRadioButton") || button->inherits("QCheckBox");
        QTest::mouseClick(button, Qt::LeftButton, {},
                          marked ? QPoint(6, button->height() / 2) : button->rect().center());
    }
    void Type(const char* name, const QString& text) {
        QLineEdit* edit = W<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void SeedNumber(const char* name, uint32_t value) {
        CLxRegistry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true).WriteNumber(name, value);
    }
    static void SeedString(const char* name, const std::string& value) {
        CLxRegistry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true)
            .WriteString(name, value.c_str());
    }
    static uint32_t StoredNumber(const char* name) {
        return CLxRegistry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false)
            .ReadNumber(name, 0xDEADBEEF);
    }
    static std::string StoredString(const char* name) {
        return CLxRegistry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false)
            .ReadString(name, "<missing>");
    }

    CloudSession m_session;
    std::unique_ptr<CCirroliftDlg> m_dlg;
};
