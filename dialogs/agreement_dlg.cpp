/*
 * Shows the disclaimer in the chosen language and lets the dialog end with OK only while the box
 * is ticked. A new choice runs LoadDisclaimer(), which fetches the document's pieces, resets the
 * program-wide stream position and has the rich text view pull the bytes through ReadPiece(). The
 * list's order is tied to the document indexes: OnInitDialog() fills the list and
 * SelectedDocument() turns a position back into an index, so the two must change together.
 */
#include "dialogs/agreement_dlg.h"

#include <QCheckBox>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "framework/dialog_fonts.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "dialogs/window_frame.h"
#include "framework/richtext/rich_text_view.h"
#include "resources/rallyconf_resources.h"
#include "ui_agreement.h"

namespace {

bool KoreanInterface() {
    return GetInterfaceLanguage() == InterfaceLanguage::kKorean;
}

}  // namespace

namespace disclaimer {

const std::vector<QByteArray>& Pieces(int index) {
    static const std::vector<QByteArray> kNone;
    static std::array<std::optional<std::vector<QByteArray>>, kDocumentCount> documents;
    if (index < 0 || index >= kDocumentCount) {
        return kNone;
    }
    auto& document = documents[static_cast<std::size_t>(index)];
    // An empty optional means not read yet, so a document without pieces is also looked up only
    // once. The cached vector stays in place afterwards, which lets callers hold the returned
    // reference.
    if (!document) {
        InitRallyconfResources();
        document = DisclaimerPieces(index);
    }
    return *document;
}

StreamPosition& Position() {
    static StreamPosition position;
    return position;
}

void ResetPosition() {
    Position() = StreamPosition{};
}

// Serves from one piece per call and never joins two. With a 344-byte piece and a 200-byte buffer,
// the first call gives 200 bytes and sets the offset to 200; the second gives the remaining 144
// and moves on to the next piece.
int ReadPiece(const std::vector<QByteArray>& pieces, char* buf, int size, int* got) {
    StreamPosition& at = Position();
    *got = 0;
    if (at.piece >= pieces.size() || size <= 0) {
        return 0;
    }
    const QByteArray& piece = pieces[at.piece];
    const int left = static_cast<int>(piece.size()) - at.offset;
    const int count = std::min(left, size);
    std::memcpy(buf, piece.constData() + at.offset, static_cast<std::size_t>(count));
    *got = count;
    if (count == left) {
        ++at.piece;
        at.offset = 0;
    } else {
        at.offset += count;
    }
    return 0;
}

}  // namespace disclaimer

CAgreementDlg::CAgreementDlg(QWidget* parent) : CDialogWithUi(IDD, parent) {
    OnClicked(kAcceptId, [this] { OnAcceptClicked(); });
    OnSelChange(kLanguageListId, [this] { LoadDisclaimer(); });
}

CAgreementDlg::~CAgreementDlg() = default;

RichTextView* CAgreementDlg::richText() const {
    return qobject_cast<RichTextView*>(m_richText.GetSafeWidget());
}

int CAgreementDlg::SelectedDocument() const {
    const int selected = m_languageList.GetCurSel();
    if (selected < 0) {
        return -1;
    }
    // Without Korean in the list, its first item is the English document.
    const int index = KoreanInterface() ? selected : selected + 1;
    // Without Korean in the list, selections 0 and 1 become 1 (English) and 2 (French); an index
    // past the last document gives -1.
    return index < disclaimer::kDocumentCount ? index : -1;
}

void CAgreementDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kRichTextId, m_richText);
    DDX_Control(dx, kLanguageListId, m_languageList);
}

bool CAgreementDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_title = LoadString(ids::kTitle);
    SetWindowText(m_title);

    SetDlgItemText(kAcceptId, LoadString(ids::kAcceptTerms));
    SetDlgItemText(win::IDOK, LoadString(ids::kOk));
    SetDlgItemText(win::IDCANCEL, LoadString(ids::kCancel));
    SetDlgItemText(kLanguageLabelId, LoadString(ids::kLanguageLabel));
    ui()->languageList->setAccessibleDescription(LoadString(ids::kSpokenLanguageList));
    ui()->disclaimer->setAccessibleName(LoadString(ids::kSpokenDisclaimer));

    if (KoreanInterface()) {
        m_languageList.AddString(LoadString(ids::kKorean));
    }
    m_languageList.AddString(LoadString(ids::kEnglish));
    m_languageList.AddString(LoadString(ids::kFrench));

    ApplyDialogFont(*this);
    FixDialogFrame(*this, CloseBox::Offered);
    EnableControl(win::IDOK, false);

    // LoadDisclaimer() reads the selection, so one must be set first.
    m_languageList.SetCurSel(0);
    LoadDisclaimer();
    return true;
}

void CAgreementDlg::LoadDisclaimer() {
    RichTextView* view = richText();
    if (view == nullptr) {
        return;
    }
    const int firstVisible = view->GetFirstVisibleLine();
    if (firstVisible > 0) {
        view->LineScroll(-firstVisible);
    }
    const int index = SelectedDocument();
    if (index < 0) {
        return;
    }
    const std::vector<QByteArray>& pieces = disclaimer::Pieces(index);
    // An earlier stream can leave the position past its last piece; without the reset the next
    // document would start partway through or give nothing.
    disclaimer::ResetPosition();
    view->StreamIn([&pieces](char* buf, int size, int* got) {
        return disclaimer::ReadPiece(pieces, buf, size, got);
    });
}

void CAgreementDlg::OnAcceptClicked() {
    EnableControl(win::IDOK, IsDlgButtonChecked(kAcceptId) == 1);
}

void CAgreementDlg::OnOK() {
    // However OK is reached, the dialog ends with OK only while the box is ticked.
    if (IsDlgButtonChecked(kAcceptId) != 1) {
        return;
    }
    CDialog::OnOK();
}

void CAgreementDlg::OnCancel() {
    const int answer =
        MessageBoxA(LoadString(ids::kExitQuestion), m_title, win::MB_ICONWARNING | win::MB_YESNO);
    // Any answer but Yes leaves the dialog open.
    if (answer == win::IDYES) {
        CDialog::OnCancel();
    }
}
