# SPDX-License-Identifier: GPL-3.0-or-later
# Every picture of the skin folder Resources/, by the names the windows load.
set(_quarnel_three_looks ReCom Set Min Close HD_Mon HD_Info Tft Temp0 Temp1 Start Version
    Animation Turn)
set(QUARNEL_SKIN_FILES)
foreach(base IN LISTS _quarnel_three_looks)
  list(APPEND QUARNEL_SKIN_FILES ${base}.png ${base}_P.png ${base}_H.png)
endforeach()
list(APPEND QUARNEL_SKIN_FILES
  Open.png Open_H.png Speed.png Speed_H.png
  CBox.png CBox_H.png GBox.png GBox_H.png
  Tft_Cpu.png Tft_Gpu.png
  Progress.png Slider.png Slider_H.png)
foreach(metric CTempF CTempC CFreq CRpm CPower GTempF GTempC GFreq GRpm GPower)
  list(APPEND QUARNEL_SKIN_FILES ${metric}_H.png ${metric}_V.png)
endforeach()

# The pictures that carry captions, drawn once more per translation into Resources/<code>/.
set(QUARNEL_CAPTIONED_SKIN_FILES)
foreach(base HD_Mon HD_Info Tft Temp0 Temp1 Start Version Animation Turn)
  list(APPEND QUARNEL_CAPTIONED_SKIN_FILES ${base}.png ${base}_P.png ${base}_H.png)
endforeach()
list(APPEND QUARNEL_CAPTIONED_SKIN_FILES Tft_Cpu.png Tft_Gpu.png)
foreach(metric CTempF CTempC CFreq CRpm CPower GTempF GTempC GFreq GRpm GPower)
  list(APPEND QUARNEL_CAPTIONED_SKIN_FILES ${metric}_H.png ${metric}_V.png)
endforeach()
# The backgrounds with captions; their translated ones are embedded under <code>/.
set(QUARNEL_CAPTIONED_BACKGROUND_IDS 334 337 338)
