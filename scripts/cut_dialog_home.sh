# Sourced by the cut dialog's picture scripts: a fresh settings folder for
# the staged program (not a first start, the frame filling the screen, a
# cutter writing a plot file, no feed dialog, the default settings' 5 mm
# largest weed-frame distance), removed when the script exits. The cutter
# is the generic HP-GL one unless CUTTER_MAKE and CUTTER_MODEL name another
# of drivers.pkg. Sets $home.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.Trelvic2"
cat > "$home/.Trelvic2/config.xml" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<Config><FirstTime>0</FirstTime><XPos>0</XPos><YPos>0</YPos><XSize>1400</XSize><YSize>1000</YSize>
<Manufacturer>${CUTTER_MAKE:-Generic HP-GL}</Manufacturer><PlotterName>${CUTTER_MODEL:-HP-GL cutter 610 mm}</PlotterName>
<DeviceType>10</DeviceType><Rotate90>1</Rotate90><RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>
<SegmSizeX>25000</SegmSizeX><SegmSizeY>610</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>
<MaxWeedFrameDistance>5</MaxWeedFrameDistance></Config>
CONFIG
