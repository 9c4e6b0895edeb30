# The native program's cases of videos from beyond the one service: a direct link pasted onto
# the picture, and a page that names its video by Open Graph dragged out of Chromium. Sourced by
# native_desktop.sh after its drag case, with the program idle and that script's helpers
# (answer_box, drag_from_chromium, finished_text, ...) and its $VIDEOS and $SAMPLES at hand;
# each case adds its line to the results as the others do.

# saved_whole NAME EXPECTED: "My Videos/NAME" holds the bytes of the file EXPECTED, with no
# .down left.
saved_whole() {
  cmp -s "$VIDEOS/$1" "$2" ||
    problem "My Videos/$1 is not the video served: $(ls -l "$VIDEOS" 2>&1 | tr '\n' ' ')"
  [ -z "$(ls "$VIDEOS" | grep '\.down$')" ] || problem "a .down file was left: $(ls "$VIDEOS" | tr '\n' ' ')"
}

# no_box_left: a box still open after a case (the attempt's message where the success question
# was awaited) is a problem, named with its text, and is answered so that the cases after this
# one find the window idle.
no_box_left() {
  local caption button text
  for caption in Mossgrab Congratulation; do
    button=OK
    [ "$caption" = Congratulation ] && button=No
    for _ in 1 2 3; do
      list
      text=$(box_text "$caption")
      [ -n "$text" ] || break
      problem "the program said '$text' ($caption)"
      wt press "$caption" "$button"
      sleep 1
    done
  done
}

# ---- A direct link pasted onto the picture: saved under its Content-Disposition name ----------
# The service answers /clip/<id> as video/mp4 naming the file "Moss in the rain.mp4"; the
# address's own last segment would make it "mossRain001.mp4". (lichenClose is kept out of the
# service's log for the case of a drop inside a box.)
clip="http://127.0.0.1:$port/clip/mossRain001"
curl -q -s --noproxy '*' -o "$scratch/served.mp4" "$clip" || problem "curl could not fetch $clip"
wt clipboard "$clip"
read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
click_at "$x" "$y"
xdotool key ctrl+v
if answer_box Congratulation No "$(finished_text "Moss in the rain" .mp4)"; then
  saved_whole "Moss in the rain.mp4" "$scratch/served.mp4"
  [ ! -e "$VIDEOS/mossRain001.mp4" ] || problem "the video was also saved under the address's name"
fi
no_box_left
finish_case "direct link: a link to a video/mp4 file pasted onto the picture is saved whole in My Videos under its Content-Disposition name"

# ---- A page with og:video dragged out of Chromium: saved with og:title as its name ------------
# /page/<id> has no player arguments; og:video names the clip by a relative address
# (../videos/<id>.flv), og:title the title, and its <title> is another text.
if drag_from_chromium "http://127.0.0.1:$port/page/streamStone"; then
  if answer_box Congratulation No "$(finished_text "Stream over stones")"; then
    saved_whole "Stream over stones.flv" "$SAMPLES/streamStone.flv"
    grep -q '/videos/streamStone\.flv$' "$scratch/service.log" ||
      problem "the video was not fetched at the page's relative address: $(grep -c . "$scratch/service.log") requests, none for /videos/streamStone.flv"
  fi
  no_box_left
fi
finish_case "page video: a page naming its video by og:video, dragged out of Chromium, is saved in My Videos with its og:title as the file name"
