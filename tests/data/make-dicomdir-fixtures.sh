#!/bin/sh
# Writes small DICOM files with dump2dcm and DICOMDIRs over them with dcmmkdir.
#
#   make-dicomdir-fixtures.sh OUTDIR
#       OUTDIR/basic  a DICOMDIR over upper-case files: two patients, four studies, a PR series,
#                     InstanceNumber " 12" and "abc", one file a folder deeper than the others
#       OUTDIR/lower  the same media with every name in lower case, as a case-insensitive
#                     file system may present a CD
#   make-dicomdir-fixtures.sh --bench OUTDIR COUNT
#       OUTDIR/bench  a DICOMDIR of COUNT image records (10 patients, 4 studies each, 5 series
#                     per study; COUNT is rounded down to a multiple of 200)
#
# dcmmkdir takes only upper-case names of at most 8 characters, and it refuses records that
# miss required attributes: the odd DICOMDIRs the tests need are built by the tests themselves.
set -eu

die() {
    echo "make-dicomdir-fixtures: $*" >&2
    exit 1
}

for tool in dump2dcm dcmmkdir dcmodify; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool not found (install the dcmtk package)"
done

# write_dicom FILE SOPCLASS SOPUID PATNAME PATID STUDYUID DATE SERIESUID SERIESNO MODALITY INSTNO
write_dicom() {
    file=$1
    mkdir -p "$(dirname "$file")"
    cat >"$file.txt" <<EOF
(0008,0016) UI =$2
(0008,0018) UI [$3]
(0008,0020) DA [$7]
(0008,0030) TM [093000]
(0008,0050) SH [ACC-$7]
(0008,0060) CS [${10}]
(0008,1030) LO [Study of $7]
(0008,103e) LO [Series ${9}]
(0010,0010) PN [$4]
(0010,0020) LO [$5]
(0020,000d) UI [$6]
(0020,000e) UI [$8]
(0020,0010) SH [1]
(0020,0011) IS [$9]
(0020,0013) IS [${11}]
EOF
    if [ "${10}" = PR ]; then
        # A presentation state needs its own type 1 record attributes.
        cat >>"$file.txt" <<EOF
(0070,0080) CS [LABEL]
(0070,0081) LO [Presentation]
(0070,0082) DA [$7]
(0070,0083) TM [093000]
(0070,0084) PN [READER]
(0008,1115) SQ (Sequence with undefined length)
 (fffe,e000) na (Item with undefined length)
  (0020,000e) UI [$6.1]
  (0008,1140) SQ (Sequence with undefined length)
   (fffe,e000) na (Item with undefined length)
    (0008,1150) UI =SecondaryCaptureImageStorage
    (0008,1155) UI [$6.1.1]
   (fffe,e00d)
  (fffe,e0dd)
 (fffe,e00d)
(fffe,e0dd)
EOF
    fi
    dump2dcm -q --write-xfer-little "$file.txt" "$file"
    rm -f "$file.txt"
}

SC=SecondaryCaptureImageStorage
PS=GrayscaleSoftcopyPresentationStateStorage

make_basic() {
    dir=$1
    rm -rf "$dir"
    mkdir -p "$dir/IMAGES"
    (
        cd "$dir"
        # DOE^JOHN: three studies; the first has a CT series of two images and a PR series.
        write_dicom IMAGES/IM000001 $SC 1.2.826.0.1.1.1.1 'DOE^JOHN' PID1 1.2.826.0.1.1 20240513 1.2.826.0.1.1.1 1 CT ' 12'
        write_dicom IMAGES/IM000002 $SC 1.2.826.0.1.1.1.2 'DOE^JOHN' PID1 1.2.826.0.1.1 20240513 1.2.826.0.1.1.1 1 CT abc
        write_dicom IMAGES/PR000001 $PS 1.2.826.0.1.1.9.1 'DOE^JOHN' PID1 1.2.826.0.1.1 20240513 1.2.826.0.1.1.9 9 PR 1
        write_dicom IMAGES/IM000003 $SC 1.2.826.0.1.2.1.1 'DOE^JOHN' PID1 1.2.826.0.1.2 20240514 1.2.826.0.1.2.1 2 MR 1
        write_dicom IMAGES/IM000004 $SC 1.2.826.0.1.3.1.1 'DOE^JOHN' PID1 1.2.826.0.1.3 20240515 1.2.826.0.1.3.1 3 OT 1
        # ROE^JANE: one study whose only image sits one folder deeper.
        write_dicom IMAGES/SUB/IM000005 $SC 1.2.826.0.2.1.1.1 'ROE^JANE' PID2 1.2.826.0.2.1 20240601 1.2.826.0.2.1.1 1 OT 5
        dcmmkdir -q +D DICOMDIR IMAGES/IM000001 IMAGES/IM000002 IMAGES/PR000001 \
            IMAGES/IM000003 IMAGES/IM000004 IMAGES/SUB/IM000005
    ) || die "writing $dir failed"
}

# Copies a fixture folder with every file and folder name in lower case.
make_lower() {
    from=$1
    to=$2
    rm -rf "$to"
    mkdir -p "$to"
    (cd "$from" && find . -type d) | while read -r d; do
        mkdir -p "$to/$(echo "$d" | tr '[:upper:]' '[:lower:]')"
    done
    (cd "$from" && find . -type f) | while read -r f; do
        cp "$from/$f" "$to/$(echo "$f" | tr '[:upper:]' '[:lower:]')"
    done
}

make_bench() {
    dir=$1
    count=$2
    perSeries=$((count / 200))
    [ "$perSeries" -ge 1 ] || die "COUNT must be at least 200"
    rm -rf "$dir"
    mkdir -p "$dir"
    (
        cd "$dir"
        for p in 01 02 03 04 05 06 07 08 09 10; do
            for s in 1 2 3 4; do
                for r in 1 2 3 4 5; do
                    folder=P$p/S$s/R$r
                    base=1.2.826.0.9.$p.$s
                    write_dicom "$folder/I0" $SC "$base.$r.0" "PATIENT^$p" "PID$p" "$base" \
                        2024050$s "$base.$r" "$r" CT 1
                    # One tee writes all copies of the series' first file.
                    copies=$(seq 1 $((perSeries - 1)) | sed "s|^|$folder/I|")
                    # shellcheck disable=SC2086 # the names hold no blanks
                    tee $copies <"$folder/I0" >/dev/null
                done
            done
        done
        # Every copy needs its own SOP Instance UID before dcmmkdir takes it.
        find P* -type f | xargs dcmodify -q -nb -gin
        dcmmkdir -q +r +D DICOMDIR P*
    ) || die "writing $dir failed"
}

if [ "${1:-}" = --bench ]; then
    [ $# -eq 3 ] || die "usage: $0 --bench OUTDIR COUNT"
    make_bench "$2/bench" "$3"
else
    [ $# -eq 1 ] || die "usage: $0 OUTDIR | --bench OUTDIR COUNT"
    make_basic "$1/basic"
    make_lower "$1/basic" "$1/lower"
fi
