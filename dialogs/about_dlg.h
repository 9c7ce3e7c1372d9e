#pragma once
// CAboutDlg: the program's name, version and date beside its icon, and OK.

#include "framework/dialog.h"

namespace Ui {
class AboutDialog;
}

class CAboutDlg : public CDialogWithUi<Ui::AboutDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 100;
    static constexpr int kVersionId = 1104;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

protected:
    bool OnInitDialog() override;
};
