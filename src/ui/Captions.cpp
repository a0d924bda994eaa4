#include "ui/Captions.h"

#include <QStringList>

namespace halvyn {

QString OneLineCaption(const QString& caption) {
  QString text = caption;
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  const QStringList lines = text.split('\n');
  QString result = lines.value(0).trimmed();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString next = lines[i].trimmed();
    if (next.isEmpty())
      continue;
    // A hyphen that ends a line before a word in lower case breaks that word.
    if (result.endsWith('-') && next[0].isLower()) {
      result.chop(1);
      result = result.trimmed() + next;
    } else {
      result += (result.isEmpty() ? "" : " ") + next;
    }
  }
  return result;
}

} // namespace halvyn
