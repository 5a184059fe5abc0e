// HelpFile: the program's help, topics keyed by context number.
//
// The file is UTF-8 text. Lines before the first topic line are comments. A line
//     @topic <context number> <title>
// starts a topic; the lines up to the next topic line (or the end) are the topic's body, in the HTML
// subset that QTextBrowser shows. A body links to another topic with <a href="topic:<number>">.
#pragma once

#include <QString>
#include <map>
#include <string>

namespace quenbrix {

struct HelpTopic {
    QString title;
    QString html;
};

class HelpFile {
public:
    // Reads and parses the file that `path` (the bytes of its name) names, replacing what was loaded
    // before. Returns false, with ErrorText() saying why, when it is no file that can be read, holds a
    // malformed topic line or no topic at all; nothing is loaded then.
    bool Load(const std::string& path);

    const QString& ErrorText() const { return m_error; }
    // The topic of `context`, or nullptr when the file has none.
    const HelpTopic* Topic(int context) const;
    const std::map<int, HelpTopic>& Topics() const { return m_topics; }

private:
    std::map<int, HelpTopic> m_topics;
    QString m_error;
};

}  // namespace quenbrix
