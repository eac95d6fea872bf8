#pragma once
// The encoder tool's window: the work list, the destination, the buttons,
// the two progress bars and the status panels, thin over SonpressBatch.
// Main thread only.

#include "encoder/sonpress_batch.h"
#include "encoder/sonpress_settings.h"
#include "encoder/sonpress_work_list.h"

#include <QMainWindow>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace encoder {

class TMainForm : public QMainWindow, public SonpressView {
    Q_OBJECT
public:
    /// Reads the texts and the settings and lays out the window.
    TMainForm(std::filesystem::path SettingsPath, const std::filesystem::path& LanguagePath,
              QWidget* Parent = nullptr);
    ~TMainForm() override;

    /// Evaluates the program's arguments (without the program name): a list
    /// file or a single file with a destination start the batch, which
    /// closes the window when it ends.
    void ApplyCommandLine(const std::vector<std::string>& Args);
    /// What the program ends with: 1 when a batch from the command line
    /// showed an error or was cancelled, so a caller sees it did not finish.
    int ExitStatus() const { return m_exitStatus; }
    /// Merges paths (file-system bytes) into the work list.
    void AddToWorkList(const std::vector<std::string>& Paths);

    std::vector<std::string> WorkList() const;
    std::string Destination() const { return m_destination; }
    void SetDestination(const std::string& Folder);
    const SonpressSettings& Settings() const { return m_settings; }
    SonpressSettings& Settings() { return m_settings; }
    SonpressBatch& Batch() { return *m_batch; }

    QPushButton* StartButton() const { return m_btnStart; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    QString StatusText(int Panel) const;

    // The window's commands.
    void BtnAddClick();
    void BtnDelClick();
    void BtnOptClick();
    void BtnInfoClick();
    void BtnExitClick();
    void BtnDestSelectClick();
    void BtnStartClick();
    void BtnCancelClick();

    // SonpressView
    void SetStatus(int32_t Panel, const std::string& Text) override;
    void SetProgress(int32_t File, int32_t Total) override;
    void SelectItem(int32_t Index) override;
    void ShowError(const std::string& Text) override;
    void EnableTimer() override;
    void ProcessMessages() override;
    void BatchFinished(bool Cancelled) override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QString text(const char* Key) const;
    void updateStart();
    void setBusy(bool Busy);
    void fillWorkList(const std::vector<std::string>& Items);

    std::filesystem::path m_settingsPath;
    SonpressTexts m_texts;
    SonpressSettings m_settings;
    std::unique_ptr<SonpressBatch> m_batch;
    std::string m_destination;
    bool m_autoClose = false;
    int m_exitStatus = 0;
    QTimer m_timer;

    QListWidget* m_workList = nullptr;
    QLineEdit* m_destEdit = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDel = nullptr;
    QPushButton* m_btnOpt = nullptr;
    QPushButton* m_btnInfo = nullptr;
    QPushButton* m_btnExit = nullptr;
    QPushButton* m_btnDest = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QProgressBar* m_totalBar = nullptr;
    QLabel* m_panels[2] = {nullptr, nullptr};
};

} // namespace encoder
