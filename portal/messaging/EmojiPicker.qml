pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Sixty-four common emoji in eight columns; picking one appends it to the text being written.
Popup {
    id: picker

    signal picked(string emoji)

    readonly property var emoji: [
        "😀", "😃", "😄", "😁", "😆", "😅", "😂", "🙂",
        "😉", "😊", "😇", "😍", "😘", "😎", "🤔", "😐",
        "😴", "😢", "😭", "😡", "😮", "😬", "🙄", "🤗",
        "👍", "👎", "👏", "🙌", "🙏", "👋", "✌️", "👌",
        "💪", "🤝", "✋", "👀", "❤️", "💙", "💚", "💛",
        "🎉", "✨", "🔥", "⭐", "✅", "❌", "⚠️", "❓",
        "💡", "📌", "📎", "📁", "📄", "📅", "⏰", "☕",
        "💻", "🖥️", "⌨️", "🖱️", "📞", "✉️", "🔒", "🚀"
    ]

    padding: 8

    GridLayout {
        columns: 8
        rowSpacing: 2
        columnSpacing: 2
        Repeater {
            model: picker.emoji
            delegate: ToolButton {
                required property string modelData
                text: modelData
                font.pixelSize: 18
                Accessible.name: modelData
                onClicked: {
                    picker.picked(modelData);
                    picker.close();
                }
            }
        }
    }
}
