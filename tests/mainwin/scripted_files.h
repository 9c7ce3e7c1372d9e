#pragma once
// Answers the main window's file requests (Open, Save, Compare) with the paths given, in turn,
// in place of the file dialog, and keeps the requests. No path left: Cancel.

#include <QStringList>
#include <vector>

#include "app/rallycfg_dlg.h"

class ScriptedFiles {
public:
    ScriptedFiles() {
        CRallycfgDlg::SetFileChooser([this](const CRallycfgDlg::FileRequest& request) {
            requests.push_back(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~ScriptedFiles() { CRallycfgDlg::SetFileChooser(nullptr); }
    ScriptedFiles(const ScriptedFiles&) = delete;
    ScriptedFiles& operator=(const ScriptedFiles&) = delete;

    QStringList answers;
    std::vector<CRallycfgDlg::FileRequest> requests;
};
