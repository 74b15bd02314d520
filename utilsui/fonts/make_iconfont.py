#!/usr/bin/python3
"""Builds the glyph font "iconfont" from Debian's Material Design Icons font: the private-use
code points that the QML draws are mapped to fitting icons of that font, and only those glyphs
are kept.
    make_iconfont.py <materialdesignicons-webfont.ttf> <out.ttf>"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# code point used in the QML -> icon name in the Material Design Icons font
GLYPHS = {
    0xE606: "check",                     # check mark
    0xE607: "chevron-down",              # downward arrow (turned for drop-downs and submenus)
    0xE610: "folder",                    # folder
    0xE617: "close",                     # close
    0xE621: "play",                      # play
    0xE622: "pause",                     # pause
    0xE623: "crop-landscape",            # output aspect ratio
    0xE624: "crop",                      # crop
    0xE625: "content-cut",               # split tool
    0xE626: "magnify-plus",              # timeline zoom in
    0xE627: "magnify-minus",             # timeline zoom out
    0xE628: "undo",                      # undo
    0xE629: "redo",                      # redo
    0xE630: "content-cut",               # cursor of the split tool
    0xE60A: "settings",                  # settings
    0xE60B: "video",                     # camera
    0xE60C: "volume-high",               # system sound
    0xE60D: "microphone",                # microphone
    0xE63E: "video-off",                 # no camera
    0xE63F: "microphone-off",            # no microphone
    0xE640: "volume-off",                # no system sound
    0xE642: "keyboard",                  # key and click capture
    0xE6AF: "checkbox-blank-circle-outline",  # default glyph
    0xE6B0: "application",               # a program without an icon of its own
    0xE62B: "export",                    # export
    0xE6CA: "information-outline",       # tips mark
    0xE61B: "image-area",                # editor: background tab
    0xE61D: "cursor-default-outline",    # editor: cursor tab
    0xE61C: "webcam",                    # editor: camera tab
    0xE61A: "closed-caption",            # editor: captions tab
    0xE61F: "volume-high",               # editor: audio tab
    0xE620: "animation",                 # editor: animations tab
    0xE631: "image-filter-center-focus", # editor: focused screen animation
    0xE634: "blur-linear",               # editor: smooth screen animation
    0xE632: "walk",                      # editor: smooth cursor
    0xE633: "run",                       # editor: medium cursor
    0xE635: "clock-fast",                # editor: fast cursor
    0xE636: "cursor-default",            # editor: cursor as recorded
    0xE62D: "folder-outline",            # open the file's location
    0xE62E: "delete",                    # delete
    0xE62F: "pencil",                    # edit
    0xE63A: "alert-circle",              # error
    0xE63C: "check-circle",              # success
    0xE615: "delete",                    # delete the recording
    0xE616: "replay",                    # restart the recording
    0xE618: "play",                      # resume
    0xE619: "pause",                     # pause
}


def main(source, target):
    font = TTFont(source)
    names = set(font.getGlyphOrder())
    missing = [name for name in GLYPHS.values() if name not in names]
    if missing:
        sys.exit("icons missing from %s: %s" % (source, ", ".join(missing)))
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = {code: name for code, name in GLYPHS.items()}
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(GLYPHS))
    subsetter.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 4, 6, 16):
            record.string = "iconfont"
    font.save(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
