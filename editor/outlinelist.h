#pragma once
// The editor's outline list: one line per entry, "description<tab>command". The part after
// the tab starts at a tab stop given in dialog units (a quarter of the list font's average
// character width), so the commands of all lines stand in one column; a description that
// reaches past the stop pushes its command to the next multiple of it.
#include <QListWidget>

class OutlineList : public QListWidget {
    Q_OBJECT
public:
    explicit OutlineList(QWidget* parent = nullptr);
    void setTabStop(int dialogUnits);
    int tabStop() const { return m_tabStop; }
    // The tab stop in pixels for the list's current font.
    int tabStopPixels() const;
    // Where the text after the tab starts, for a text before it of the given width.
    int commandColumn(int leadWidth) const;

private:
    int m_tabStop = 0;
};
