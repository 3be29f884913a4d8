// SPDX-FileCopyrightText: 2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// A settings row's combo box: read by screen readers as one control, by its name, with the app's
// focus mark.
ComboBox {
    id: choice

    implicitContentWidthPolicy: ComboBox.WidestTextWhenCompleted
    // The shown choice as plain text: the combo box alone is read, by its name.
    contentItem: Text {
        leftPadding: AppTheme.mediumGap
        rightPadding: AppTheme.gap
        text: choice.displayText
        font: choice.font
        color: AppTheme.mainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    FocusMark {
        target: choice
        radius: 4
    }
}
