#!/usr/bin/env bash
# Makes one sample media file with ffmpeg from a generated source (no input files).
#   make_media.sh FFMPEG FONT VIDEO_CODEC_ARGS video OUT LABEL SOURCE SECONDS
#   make_media.sh FFMPEG FONT VIDEO_CODEC_ARGS image OUT LABEL SOURCE
#   make_media.sh FFMPEG FONT VIDEO_CODEC_ARGS audio OUT FREQUENCY_HZ SECONDS
#   make_media.sh FFMPEG FONT VIDEO_CODEC_ARGS speech OUT TEXT FREQUENCY_HZ SECONDS flite|tone
# speech is TEXT spoken by ffmpeg's flite source, or with "tone" (an ffmpeg without flite) a tone instead.
# SOURCE is a lavfi source with @SIZE@ where the frame size goes, e.g. "testsrc2=size=@SIZE@:rate=24".
set -euo pipefail
ffmpeg="$1" font="$2" codec="$3" kind="$4" out="$5"
shift 5

label_filter() {
  # Label near the bottom on a translucent box; a running clock on videos shows the position.
  local label="$1" clock="$2"
  local f="drawtext=fontfile=${font}:text='${label}':fontsize=40:fontcolor=white:box=1:boxcolor=black@0.55"
  f+=":boxborderw=12:x=(w-tw)/2:y=h*0.74"
  if [ "$clock" = yes ]; then
    f+=",drawtext=fontfile=${font}:text='%{pts\\:hms}':fontsize=26:fontcolor=yellow:x=(w-tw)/2:y=h*0.84"
  fi
  printf '%s' "$f"
}

tmp="${out}.part.${out##*.}"
case "$kind" in
  video)
    label="$1" source="${2//@SIZE@/360x640}" seconds="$3"
    # shellcheck disable=SC2086 # the codec arguments are a list on purpose
    "$ffmpeg" -nostdin -y -loglevel error -f lavfi -i "$source" -t "$seconds" \
      -vf "$(label_filter "$label" yes)" $codec -g 24 -an -movflags +faststart "$tmp"
    ;;
  image)
    label="$1" source="${2//@SIZE@/360x360}"
    "$ffmpeg" -nostdin -y -loglevel error -f lavfi -i "$source" -vf "$(label_filter "$label" no)" \
      -frames:v 1 -update 1 -q:v 3 "$tmp"
    ;;
  audio)
    frequency="$1" seconds="$2"
    "$ffmpeg" -nostdin -y -loglevel error -f lavfi -i "sine=frequency=${frequency}:duration=${seconds}" \
      -af "afade=t=in:d=0.05,afade=t=out:st=$(awk "BEGIN{print $seconds-0.1}"):d=0.1" \
      -c:a libmp3lame -b:a 64k -ar 44100 "$tmp"
    ;;
  speech)
    text="$1" frequency="$2" seconds="$3" voice="$4"
    if [ "$voice" = flite ]; then
      # Through a file: the text may hold quotes and commas, which the filter syntax would take.
      textfile="${out}.txt"
      printf '%s' "$text" >"$textfile"
      "$ffmpeg" -nostdin -y -loglevel error -f lavfi -i "flite=textfile=${textfile}" \
        -c:a libmp3lame -b:a 64k -ar 44100 "$tmp"
      rm -f "$textfile"
    else
      "$ffmpeg" -nostdin -y -loglevel error -f lavfi -i "sine=frequency=${frequency}:duration=${seconds}" \
        -af "afade=t=in:d=0.05,afade=t=out:st=$(awk "BEGIN{print $seconds-0.1}"):d=0.1" \
        -c:a libmp3lame -b:a 64k -ar 44100 "$tmp"
    fi
    ;;
  *)
    echo "make_media.sh: unknown kind $kind" >&2
    exit 2
    ;;
esac
# Renamed into place only when complete, so an interrupted build leaves no half-written file.
mv -f "$tmp" "$out"
