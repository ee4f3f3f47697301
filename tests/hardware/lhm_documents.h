// SPDX-License-Identifier: GPL-3.0-or-later
// LibreHardwareMonitor's data.json as its web server serves it: the current form with
// SensorId and Type, written in a German locale (decimal commas), and the older form that
// has neither, where the group nodes and icons tell the kinds.
#pragma once

namespace quarnel::test {

inline constexpr const char* kLhmCurrentGerman = R"json({"id":0,"Text":"Sensor","Min":"Min",
"Value":"Value","Max":"Max","ImageURL":"","Children":[{"id":1,"Text":"DESKTOP-Q1","Min":"",
"Value":"","Max":"","ImageURL":"images_icon/computer.png","Children":[
 {"id":2,"Text":"ASUS ROG STRIX B550-F GAMING","Min":"","Value":"","Max":"",
  "ImageURL":"images_icon/mainboard.png","Children":[
  {"id":3,"Text":"Nuvoton NCT6798D","Min":"","Value":"","Max":"","ImageURL":"images_icon/chip.png",
   "Children":[
    {"id":4,"Text":"Fans","Min":"","Value":"","Max":"","ImageURL":"images_icon/fan.png","Children":[
     {"id":5,"Text":"Fan #1","Min":"0 RPM","Value":"0 RPM","Max":"0 RPM",
      "SensorId":"/lpc/nct6798d/fan/0","Type":"Fan","ImageURL":"images/transparent.png","Children":[]},
     {"id":6,"Text":"Fan #2","Min":"1100 RPM","Value":"1187 RPM","Max":"1320 RPM",
      "SensorId":"/lpc/nct6798d/fan/1","Type":"Fan","ImageURL":"images/transparent.png","Children":[]}
    ]}]}]},
 {"id":7,"Text":"AMD Ryzen 7 5800X","Min":"","Value":"","Max":"","ImageURL":"images_icon/cpu.png",
  "Children":[
   {"id":8,"Text":"Temperatures","Min":"","Value":"","Max":"","ImageURL":"images_icon/temperature.png",
    "Children":[
     {"id":9,"Text":"Core (Tctl/Tdie)","Min":"35,1 \u00b0C","Value":"54,0 \u00b0C","Max":"80,3 \u00b0C",
      "SensorId":"/amdcpu/0/temperature/2","Type":"Temperature","ImageURL":"images/transparent.png",
      "Children":[]},
     {"id":10,"Text":"CCD1 (Tdie)","Min":"35,1 \u00b0C","Value":"58,5 \u00b0C","Max":"82,0 \u00b0C",
      "SensorId":"/amdcpu/0/temperature/3","Type":"Temperature","ImageURL":"images/transparent.png",
      "Children":[]}]},
   {"id":11,"Text":"Powers","Min":"","Value":"","Max":"","ImageURL":"images_icon/power.png","Children":[
     {"id":12,"Text":"Package","Min":"20,0 W","Value":"41,7 W","Max":"120,0 W",
      "SensorId":"/amdcpu/0/power/0","Type":"Power","ImageURL":"images/transparent.png",
      "Children":[]}]}]},
 {"id":13,"Text":"NVIDIA GeForce RTX 3070","Min":"","Value":"","Max":"",
  "ImageURL":"images_icon/nvidia.png","Children":[
   {"id":14,"Text":"Temperatures","Min":"","Value":"","Max":"","ImageURL":"images_icon/temperature.png",
    "Children":[
     {"id":15,"Text":"GPU Core","Min":"30,0 \u00b0C","Value":"61,0 \u00b0C","Max":"70,0 \u00b0C",
      "SensorId":"/gpu-nvidia/0/temperature/0","Type":"Temperature",
      "ImageURL":"images/transparent.png","Children":[]}]}]}
]}]})json";

inline constexpr const char* kLhmOlderEnglish = R"json({"id":0,"Text":"Sensor","Min":"Min",
"Value":"Value","Max":"Max","ImageURL":"","Children":[{"id":1,"Text":"LAPTOP","Min":"",
"Value":"","Max":"","ImageURL":"images_icon/computer.png","Children":[
 {"id":2,"Text":"Intel Core i5-8300H","Min":"","Value":"","Max":"","ImageURL":"images_icon/cpu.png",
  "Children":[
   {"id":3,"Text":"Temperatures","Min":"","Value":"","Max":"","ImageURL":"images_icon/temperature.png",
    "Children":[
     {"id":4,"Text":"CPU Core #1","Min":"40.0 \u00b0C","Value":"52.0 \u00b0C","Max":"70.0 \u00b0C",
      "ImageURL":"images/transparent.png","Children":[]},
     {"id":5,"Text":"CPU Core #1 Distance to TjMax","Min":"30.0 \u00b0C","Value":"48.0 \u00b0C",
      "Max":"60.0 \u00b0C","ImageURL":"images/transparent.png","Children":[]},
     {"id":6,"Text":"CPU Package","Min":"40.0 \u00b0C","Value":"55.0 \u00b0C","Max":"71.0 \u00b0C",
      "ImageURL":"images/transparent.png","Children":[]}]},
   {"id":7,"Text":"Clocks","Min":"","Value":"","Max":"","ImageURL":"images_icon/clock.png","Children":[
     {"id":8,"Text":"CPU Core #1","Min":"800.0 MHz","Value":"3891.2 MHz","Max":"4000.0 MHz",
      "ImageURL":"images/transparent.png","Children":[]}]}]}
]}]})json";

}  // namespace quarnel::test
