import QtQuick

// The kit's picture: smooth, mip-mapped, cached, loaded off the GUI thread, fitted with its
// aspect ratio.
Image {
    smooth: true
    mipmap: true
    cache: true
    asynchronous: true
    fillMode: Image.PreserveAspectFit
}
