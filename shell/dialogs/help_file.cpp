#include "dialogs/help_file.h"

#include <QFile>
#include <QTextStream>

namespace quenbrix {

namespace {

const QString kTopicMarker = QStringLiteral("@topic ");

}  // namespace

bool HelpFile::Load(const QString& path) {
    m_topics.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return false;
    }
    std::map<int, HelpTopic> topics;
    HelpTopic* current = nullptr;
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.startsWith(kTopicMarker)) {
            const QString rest = line.mid(kTopicMarker.size()).trimmed();
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            bool isNumber = false;
            const int context = rest.left(space).toInt(&isNumber);
            if (!isNumber || space < 0 || topics.count(context) != 0) {
                m_error = QStringLiteral("line %1 is not a valid, new topic line").arg(lineNumber);
                return false;
            }
            current = &topics[context];
            current->title = rest.mid(space + 1).trimmed();
        } else if (current != nullptr) {
            current->html += line + QLatin1Char('\n');
        }
    }
    if (in.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        return false;
    }
    if (topics.empty()) {
        m_error = QStringLiteral("it holds no topics");
        return false;
    }
    m_topics = std::move(topics);
    return true;
}

const HelpTopic* HelpFile::Topic(int context) const {
    const auto found = m_topics.find(context);
    return found == m_topics.end() ? nullptr : &found->second;
}

}  // namespace quenbrix
