<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="60" Speed="1.0000">
        <Timeline ActionTag="5" Property="ActionValue">
          <InnerActionFrame FrameIndex="50" InnerActionType="LoopAction" CurrentAniamtionName="-- ALL --" />
        </Timeline>
      </Animation>
      <ObjectData Name="outerRoot" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="host" Tag="42" ActionTag="5" ctype="ProjectNodeObjectData">
            <FileData Type="Normal" Path="inner_30.csd" Plist="" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
