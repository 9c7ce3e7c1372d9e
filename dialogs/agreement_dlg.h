#pragma once
// CAgreementDlg: the disclaimer a user must accept once before using the program. The
// disclaimer reads in English or French, and in Korean on a Korean system; OK is possible only
// while the acceptance box is ticked, and leaving asks for confirmation.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

#include "framework/dialog.h"
#include "resources/rallyconf_resources.h"

namespace Ui {
class AgreementDialog;
}

class RichTextView;

// The disclaimer documents (RTF), each held as an ordered list of pieces that joined form the
// document. Index 0 Korean, 1 English, 2 French.
namespace disclaimer {
inline constexpr int kKorean = 0;
inline constexpr int kEnglish = 1;
inline constexpr int kFrench = 2;
inline constexpr int kDocumentCount = 3;
// No piece is longer than this.
inline constexpr int kMaxPieceSize = 344;
static_assert(kMaxPieceSize == kDisclaimerPieceSize);

// The pieces of document `index`; empty for an index out of range or a document that is
// missing from the resources.
const std::vector<QByteArray>& Pieces(int index);

// The stream position, one for the whole program: the piece the next read hands over, and how
// much of it has gone already (a piece larger than the reader's buffer goes in parts).
struct StreamPosition {
    std::size_t piece = 0;
    int offset = 0;
};
StreamPosition& Position();
void ResetPosition();

// Hands the reader the next piece of `pieces` (or as much of it as fits `size`), stores its
// length in `*got` and advances; 0 bytes once every piece has gone. Always succeeds (0).
int ReadPiece(const std::vector<QByteArray>& pieces, char* buf, int size, int* got);
}  // namespace disclaimer

class CAgreementDlg : public CDialogWithUi<Ui::AgreementDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 137;
    static constexpr int kLanguageLabelId = 1108;
    static constexpr int kLanguageListId = 1109;
    static constexpr int kRichTextId = 1110;
    static constexpr int kAcceptId = 1111;

    explicit CAgreementDlg(QWidget* parent = nullptr);
    ~CAgreementDlg() override;

    // The document the list's selection stands for (see disclaimer::k*), -1 for none.
    int SelectedDocument() const;
    RichTextView* richText() const;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void LoadDisclaimer();
    void OnAcceptClicked();

    CWnd m_richText;
    QString m_title;
    CComboBox m_languageList;
};
