import QtQuick
NoSuchType {}
