// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// The app's notice bar: shows the latest notice, with "Reintentar" when it can be retried, from the
// moment it is made and again at every new notice.
SnackBar {
    id: root
    objectName: "noticeBar"
    duration: 6000

    function showLatest() {
        show(Notices.latestMessage, Notices.latestRetryable ? qsTr("Reintentar") : "")
    }

    onActionTriggered: Notices.retryLatest()
    // A connection to a function of this item ends with it.
    Component.onCompleted: {
        showLatest()
        Notices.reported.connect(root.showLatest)
    }
}
