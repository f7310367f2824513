import QtQuick
import Kinlo

// The default first page: a picture card each for the assessments and the prescriptions.
Item {
    id: root

    implicitWidth: 390
    implicitHeight: 844

    DirectoryPageModel {
        id: pageModel
    }

    // A 260 x 220 picture card with 2 of space around it; the image is clipped to the card's corners.
    component PictureCard: KinloButton {
        id: card

        property string image
        property color highlightColor

        implicitWidth: 260 + 2 * 2
        implicitHeight: 220 + 2 * 2

        KinloShadow {
            anchors.fill: face
            source: face
            shadowColor: "#29000000"
            offsetX: 0
            offsetY: 3
            blur: 6
        }
        Rectangle {
            id: face
            x: 2
            y: 2
            width: 260
            height: 220
            radius: 10
            color: "white"
        }
        // The picture with the card's corners, made once: no mask pass.
        Image {
            id: picture
            anchors.fill: face
            source: Theme.roundedAsset(card.image, face.radius)
            sourceSize.width: Math.round(face.width)
            sourceSize.height: Math.round(face.height)
            smooth: true
        }
        InkHighlight {
            anchors.fill: face
            radius: 10
            color: Qt.rgba(card.highlightColor.r, card.highlightColor.g, card.highlightColor.b, 0.25)
            pressed: card.pressed
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    // The bar first for a screen reader, which reads top to bottom; drawn over the body.
    // The bar's elevation: a soft shadow along its lower edge, none under hideDropShadow.
    KinloShadow {
        z: 1
        anchors.fill: topBar
        source: topBar
        shadowColor: "#40000000"
        offsetX: 0
        offsetY: 2
        blur: 4
    }
    Rectangle {
        id: topBar
        z: 1
        objectName: "directoryTopBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.kinloNavy }
            GradientStop { position: 1; color: Theme.assessments }
        }

        Image {
            objectName: "directoryLogo"
            anchors.centerIn: parent
            height: 16
            width: implicitWidth
            sourceSize.height: 16
            source: Theme.fittedAsset("assets/kinlo_logo_white.svg")
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        CloseSdkButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconColor: "white"
        }
    }

    Flickable {
        id: body
        objectName: "directoryBody"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: footer.top }
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: body.width

            Item { width: 1; height: 32 }
            KinloText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Test your moves"
                textRole: Theme.bodyLarge
            }
            KinloText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Assessments"
                heading: true
                textRole: Theme.headlineLarge
                color: Theme.assessments
            }
            Item { width: 1; height: 8 }
            PictureCard {
                objectName: "assessmentsCard"
                anchors.horizontalCenter: parent.horizontalCenter
                image: "assets/assessments_thumbnail.png"
                highlightColor: Theme.assessments
                label: "Assessments"
                onTap: pageModel.openAssessments()
            }
            Item { width: 1; height: 40 }
            KinloText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Improve your moves"
                textRole: Theme.bodyLarge
            }
            KinloText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Prescriptions"
                heading: true
                textRole: Theme.headlineLarge
                color: Theme.prescriptions
            }
            Item { width: 1; height: 8 }
            PictureCard {
                objectName: "prescriptionsCard"
                anchors.horizontalCenter: parent.horizontalCenter
                image: "assets/prescriptions_thumbnail.png"
                highlightColor: Theme.prescriptions
                label: "Prescriptions"
                onTap: pageModel.openPrescriptions()
            }
        }
    }

    PoweredByBottom {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        backgroundColor: "white"
    }
}
