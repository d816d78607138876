/*
 * Builds the main window's context menu and its actions, and runs each action's handler through
 * DispatchEvent. It also owns the figure window, which is created on the first ShowFigure(true)
 * and reused after that. The form's Calculated and CurveChanged signals keep the figure in step,
 * and the last age and error are cached for a figure opened later. An event filter on the whole
 * application lets the figure, export and menu shortcuts get past text fields in either window,
 * and turns keyboard context-menu events into PopupAtFocus. UpdateChecks runs before each showing
 * so that the check marks match the current state.
 */
#include "ui/window_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QScreen>
#include <iterator>
#include <string>

#include "data/curves.h"
#include "ui/error_display.h"
#include "ui/figure_window.h"
#include "ui/form1.h"

namespace kal::ui {

namespace {

// The curves the menu offers by name; any other comes from a file (or from
// --curve at start).
constexpr std::string_view kMenuCurves[] = {"intcal20", "shcal20", "marine20"};

// The name an embedded curve is shown by ("IntCal20" for "intcal20").
std::string CurveNamed(std::string_view key) {
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    // A key that no embedded curve has is returned as it stands, so UpdateChecks can compare the
    // chosen name against any key the same way.
    if (curve.key == key) return std::string(curve.name);
  }
  return std::string(key);
}

bool Matches(const QKeyEvent* key, const QAction* action) {
  // The keypad modifier is dropped so that a key on the numeric keypad still matches, and only
  // one-chord sequences are compared: Ctrl+K gives (Ctrl, Key_K), which equals shortcut[0] of
  // "Ctrl+K".
  const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
  for (const QKeySequence& shortcut : action->shortcuts()) {
    if (shortcut.count() == 1 && shortcut[0] == pressed) return true;
  }
  return false;
}

}  // namespace

WindowMenu::WindowMenu(TForm1* form) : QObject(form), form_(form) {
  menu_ = new QMenu(form);
  figure_action_ = menu_->addAction(QStringLiteral("Wykres"));
  figure_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
  figure_action_->setCheckable(true);
  curve_menu_ = menu_->addMenu(QStringLiteral("Krzywa"));
  curve_group_ = new QActionGroup(this);
  for (const std::string_view key : kMenuCurves) {
    QAction* action = curve_menu_->addAction(QString::fromStdString(CurveNamed(key)));
    // `key` views kMenuCurves, which has static storage, so the captured view stays valid for as
    // long as the connection lasts.
    connect(action, &QAction::triggered, this,
            [this, key] { DispatchEvent([&] { ChooseCurve(key); }); });
    // curve_actions_ keeps the order of kMenuCurves with the file entry last, and UpdateChecks
    // relies on both the indices and back().
    curve_actions_.push_back(action);
  }
  curve_menu_->addSeparator();
  QAction* file = curve_menu_->addAction(QString::fromUtf8("Z pliku…"));
  connect(file, &QAction::triggered, this,
          [this] { DispatchEvent([this] { AskForCurveFile(); }); });
  curve_actions_.push_back(file);
  for (QAction* action : curve_actions_) {
    action->setCheckable(true);
    // A QActionGroup is exclusive by default, so checking one curve unchecks the others.
    curve_group_->addAction(action);
  }
  export_action_ = menu_->addAction(QStringLiteral("Eksport"));
  export_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
  export_action_->setCheckable(true);
  copy_action_ = menu_->addAction(QStringLiteral("Kopiuj wynik"));
  // This action is never put in the menu; it is added to the windows only so that Shift+F10 works.
  menu_key_action_ = new QAction(this);
  menu_key_action_->setShortcut(QKeySequence(QStringLiteral("Shift+F10")));
  connect(menu_, &QMenu::aboutToShow, this, [this] { UpdateChecks(); });

  connect(figure_action_, &QAction::triggered, this,
          [this] { DispatchEvent([this] { ShowFigure(!FigureShown()); }); });
  connect(export_action_, &QAction::triggered, this,
          [this] { DispatchEvent([this] { form_->ShowExport(!form_->ExportShown()); }); });
  connect(copy_action_, &QAction::triggered, this,
          [this] { DispatchEvent([this] { CopyResult(); }); });
  connect(menu_key_action_, &QAction::triggered, this, [this] { PopupAtFocus(); });
  // The shortcuts belong to the window, whatever control has the focus.
  form_->addActions({figure_action_, export_action_, menu_key_action_});

  // The right button opens the menu where no control has a menu or a use of
  // its own: the inputs keep their editing menu (their boxes and buttons
  // show none), the jog strip jogs, and the scroll bar's own scrolling menu
  // gives way to the window's.
  form_->SpinEditData->setContextMenuPolicy(Qt::PreventContextMenu);
  form_->SpinEditBlad->setContextMenuPolicy(Qt::PreventContextMenu);
  form_->Image3->setContextMenuPolicy(Qt::PreventContextMenu);
  // NoContextMenu hands the request on to the parent, where the client area's handler opens the
  // window menu; PreventContextMenu stops the request altogether.
  form_->ScrollBar1->setContextMenuPolicy(Qt::NoContextMenu);
  QWidget* client = form_->ClientArea();
  client->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(client, &QWidget::customContextMenuRequested, this,
          [this, client](QPoint at) { PopupAt(client->mapToGlobal(at)); });

  connect(form_, &TForm1::Calculated, this, [this] {
    calculated_ = true;
    age_ = form_->State().SampleAge;
    error_ = form_->State().Sigma - 5;  // the error box's number
    // Before the figure exists, the values are only cached here; ShowFigure passes them to the
    // figure when it creates it.
    if (figure_ != nullptr) figure_->Follow(age_, error_);
  });
  connect(form_, &TForm1::CurveChanged, this, [this] {
    if (figure_ != nullptr) figure_->SetCurve(form_->Curve());
  });
  // The filter is on the application so that it sees events sent to widgets of both windows.
  QApplication::instance()->installEventFilter(this);
}

WindowMenu::~WindowMenu() {
  QApplication::instance()->removeEventFilter(this);
  // figure_ is a child of the form, and deleting it here takes it out of the form's children
  // before the form deletes them.
  delete figure_;
  figure_ = nullptr;
}

bool WindowMenu::InOurWindows(QObject* object) const {
  // Objects that are not widgets are never counted as belonging to the two windows.
  if (!object->isWidgetType()) return false;
  const QWidget* window = static_cast<QWidget*>(object)->window();
  return window == form_ || (figure_ != nullptr && window == figure_);
}

bool WindowMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!InOurWindows(watched)) return false;
      if (!Matches(key, figure_action_) && !Matches(key, export_action_) &&
          !Matches(key, menu_key_action_)) {
        return false;
      }
      // Left unclaimed, the key goes on to the window's shortcuts.
      event->ignore();
      // Returning true keeps the override away from the focused field, which would otherwise take
      // Ctrl+E or Ctrl+K for itself.
      return true;
    }
    case QEvent::ContextMenu:
      // Only menus asked for by the keyboard are handled here; a mouse request goes through the
      // context-menu policies set in the constructor.
      if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard ||
          !InOurWindows(watched)) {
        return false;
      }
      event->accept();
      PopupAtFocus();
      return true;
    default:
      return false;
  }
}

bool WindowMenu::FigureShown() const { return figure_ != nullptr && figure_->isVisible(); }

void WindowMenu::ShowFigure(bool shown) {
  if (!shown) {
    if (figure_ != nullptr) figure_->close();
    return;
  }
  if (figure_ == nullptr) {
    figure_ = new FigureWindow(form_->Curve(), form_);
    // With the same actions on the figure window, the shortcuts also work while it is the active
    // window.
    figure_->addActions({figure_action_, export_action_, menu_key_action_});
    figure_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(figure_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { PopupAt(figure_->mapToGlobal(at)); });
    // After creation, the Calculated signal keeps the figure up to date, so the cached values are
    // needed only here.
    if (calculated_) figure_->Follow(age_, error_);
    PlaceFigure();
  }
  figure_->show();
  figure_->raise();
}

// Beside the main window where the screen has room: to its right, else
// below it, else against the screen's right edge.
void WindowMenu::PlaceFigure() {
  const QRect main = form_->frameGeometry();
  const QScreen* screen = form_->screen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  const QSize size = figure_->size();
  for (const QPoint at :
       {QPoint(main.right() + 1, main.top()), QPoint(main.left(), main.bottom() + 1)}) {
    if (room.contains(QRect(at, size))) {
      figure_->move(at);
      return;
    }
  }
  // Example: with a 1280-wide screen, an 800×600 main window at (0,0) and a 600×400 figure,
  // (800,0) does not fit but (0,600) does. If neither candidate fits, the figure is pushed against
  // the right edge; std::max keeps its left edge on screen when it is wider than the screen.
  figure_->move(std::max(room.left(), room.right() + 1 - size.width()), room.top());
}

void WindowMenu::ChooseCurve(std::string_view key) {
  Result<LoadedCurve> curve = ResolveCurve(key, CurveUse::kWindowMethod);
  // On failure SetCurve is never called, so the form keeps its curve.
  if (!curve) {
    ShowErrorBox(QString::fromStdString(curve.error()));
    return;
  }
  form_->SetCurve(std::move(curve).value());
}

void WindowMenu::ChooseCurveFile(const QString& path) {
  Result<LoadedCurve> curve =
      ResolveCurve(QFile::encodeName(path).toStdString(), CurveUse::kWindowMethod);
  if (!curve) {
    ShowErrorBox(QString::fromStdString(curve.error()));
    return;
  }
  form_->SetCurve(std::move(curve).value());
}

void WindowMenu::AskForCurveFile() {
  const QString path = QFileDialog::getOpenFileName(
      form_, QStringLiteral("Krzywa kalibracyjna z pliku"), QString(),
      QString::fromUtf8("Krzywe kalibracyjne (*.14c);;Wszystkie pliki (*)"));
  // An empty path means the dialog was cancelled; the file entry may stay checked until
  // UpdateChecks corrects the marks on the next showing.
  if (!path.isEmpty()) ChooseCurveFile(path);
}

void WindowMenu::CopyResult() {
  // Before the first calculation there is no result; the copy action is disabled then as well.
  if (!calculated_) return;
  QString text = form_->Label3->Caption();
  if (FigureShown()) text += u'\n' + figure_->ResultLine();
  QApplication::clipboard()->setText(text);
}

void WindowMenu::UpdateChecks() {
  figure_action_->setChecked(FigureShown());
  export_action_->setChecked(form_->ExportShown());
  copy_action_->setEnabled(calculated_);
  const std::string& chosen = form_->ChosenCurve().name();
  // Any name that matches no embedded curve's display name leaves the file entry checked. For
  // example, "SHCal20" matches index 1.
  QAction* checked = curve_actions_.back();  // a file
  for (size_t i = 0; i < std::size(kMenuCurves); ++i) {
    if (chosen == CurveNamed(kMenuCurves[i])) checked = curve_actions_[i];
  }
  checked->setChecked(true);
}

void WindowMenu::PopupAt(QPoint global) { menu_->popup(global); }

void WindowMenu::PopupAtFocus() {
  const QWidget* focus = QApplication::focusWidget();
  // The focus may be in another window, such as a dialog; then the menu opens at the center of one
  // of our windows instead.
  if (focus != nullptr && InOurWindows(const_cast<QWidget*>(focus))) {
    PopupAt(focus->mapToGlobal(focus->rect().center()));
    return;
  }
  const QWidget* window = form_;
  // The figure window is used only while it is both open and active; otherwise the main window is
  // used.
  if (FigureShown() && figure_->isActiveWindow()) window = figure_;
  PopupAt(window->mapToGlobal(window->rect().center()));
}

}  // namespace kal::ui
