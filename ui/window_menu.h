// The main window's context menu and its shortcuts, and the figure window
// they open:
//   "Wykres" (Ctrl+K)   opens or closes the figure window;
//   "Krzywa"            IntCal20, SHCal20, Marine20 or "Z pliku…" (a .14c
//                       file): the curve of the calculations from the next
//                       one on (TForm1::SetCurve);
//   "Eksport" (Ctrl+E)  shows or hides the export controls;
//   "Kopiuj wynik"      the result text, and while the figure window is open
//                       the standard result, onto the clipboard.
// The menu opens with the right button anywhere in the window outside the
// two inputs (which keep their own editing menu) and the jog strip (where
// every button jogs), and on the figure window; Shift+F10 and the Menu key
// open it wherever the focus is.
//
// The shortcuts act wherever the focus is. A focused text field claims
// Ctrl+E and Ctrl+K for itself on X11 (end of line, delete to the end) before
// any shortcut is looked up; while the window lives, a filter on the
// application lets these keys past the fields of the two windows, so that
// they reach the window's shortcuts.
#ifndef KAL_UI_WINDOW_MENU_H_
#define KAL_UI_WINDOW_MENU_H_

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kal::ui {

class FigureWindow;
class TForm1;

class WindowMenu : public QObject {
  Q_OBJECT

 public:
  // Part of `form`, which deletes it.
  explicit WindowMenu(TForm1* form);
  ~WindowMenu() override;

  QMenu* Menu() const { return menu_; }
  QMenu* CurveMenu() const { return curve_menu_; }
  QAction* FigureAction() const { return figure_action_; }
  QAction* ExportAction() const { return export_action_; }
  QAction* CopyAction() const { return copy_action_; }
  // IntCal20, SHCal20 and Marine20, then "Z pliku…".
  const std::vector<QAction*>& CurveActions() const { return curve_actions_; }

  // The figure window; nullptr until it is first opened.
  FigureWindow* Figure() const { return figure_; }
  bool FigureShown() const;
  void ShowFigure(bool shown);

  // Chooses the embedded curve of `key`, or the .14c file at `path`; a file
  // that cannot be used is reported in the error box and the curve stays.
  void ChooseCurve(std::string_view key);
  void ChooseCurveFile(const QString& path);
  void CopyResult();

  // Opens the menu at a point of the screen, or beside the focused control.
  void PopupAt(QPoint global);
  void PopupAtFocus();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InOurWindows(QObject* object) const;
  void UpdateChecks();
  void AskForCurveFile();
  void PlaceFigure();

  TForm1* form_;
  QMenu* menu_;
  QMenu* curve_menu_;
  QAction* figure_action_;
  QAction* export_action_;
  QAction* copy_action_;
  QAction* menu_key_action_;
  QActionGroup* curve_group_;
  std::vector<QAction*> curve_actions_;
  FigureWindow* figure_ = nullptr;  // a window of the form's; deleted first here
  // The inputs of the last calculation, for a figure window opened later.
  bool calculated_ = false;
  int32_t age_ = 0;
  int32_t error_ = 0;
};

}  // namespace kal::ui

#endif  // KAL_UI_WINDOW_MENU_H_
