// The toolkit's own texts (file dialogs, the standard buttons and their
// titles) in Chinese, like the window's: the operator should not meet
// "Look in:" or "Cancel" in the middle of a Chinese tool.
#pragma once

class QCoreApplication;
class QTranslator;

namespace lcdpic::window {

// Loads the toolkit's Chinese translation when the system has it and
// returns it (owned by app); without it the toolkit's texts stay English,
// the window's own texts are unaffected, and the result is null.
QTranslator* InstallToolkitChinese(QCoreApplication& app);

}  // namespace lcdpic::window
